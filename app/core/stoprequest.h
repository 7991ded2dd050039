#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <chrono>

namespace corvantis {

// The request that a piece of work stop, and the calling thread's view of it. A worker
// (core/worker.h) owns one StopRequest and installs it for its body; from then on the body's
// pauses wait on it, and every engine child it starts obeys it: a child that has not started yet
// is refused, a running one is asked to end (and killed after the engine driver's grace time).
//
// Every function here may be called from any thread and never blocks for long, except a pause,
// which lasts at most its duration. Nothing here fails.
class StopRequest {
public:
    StopRequest() = default;
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    void request();
    // Also true once the program is ending.
    bool requested() const;
    // Waits up to `duration`; true when it has passed or a nudge ended it early, false at once or as
    // soon as a stop is requested.
    bool pause(std::chrono::milliseconds duration);
    // Ends the pause in progress early, without a stop: the work looks again at what it waits for.
    void nudge();

private:
    mutable QMutex mutex_;
    QWaitCondition woken_;
    bool requested_ = false;
    quint64 nudges_ = 0;
};

// Installs `stop` as the calling thread's stop request for the guard's lifetime. Not nestable.
class ScopedStopRequest {
public:
    explicit ScopedStopRequest(StopRequest& stop);
    ~ScopedStopRequest();
    ScopedStopRequest(const ScopedStopRequest&) = delete;
    ScopedStopRequest& operator=(const ScopedStopRequest&) = delete;
};

// Whether the calling thread's work has been asked to stop: its installed request, or the end of
// the program. Engine runs ask this before they start and while they wait.
bool stop_requested();
// The calling thread's pause: waits on its installed request, or on the end of the program alone
// for a thread without one. True when the whole duration has passed.
bool pause_unless_stopped(std::chrono::milliseconds duration);

// Marks the program as ending, for good: every request counts as made from then on, and the
// pauses of threads without a request of their own wake. request_program_stop (core/worker.h)
// calls it and wakes the workers' own pauses.
void mark_program_ending();

}  // namespace corvantis
