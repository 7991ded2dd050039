#pragma once

#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <chrono>

class QThread;

namespace corvantis {

// Asking a worker thread to stop. A worker owns one StopRequest and installs it for its body with
// ScopedStopRequest; from then on its pauses wait on it, and every engine run it starts obeys it:
// a run that has not started yet is refused, a running child is asked to end (and killed if it
// does not within the grace time of the engine driver).
//
// request() may come from any thread and never blocks for long. request_program_stop() makes the
// same request of every worker at once and for good: it is how the program ends its work at exit.
class StopRequest {
public:
    StopRequest();
    ~StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    void request();
    // Also true once the program is ending.
    bool requested() const;
    // Waits up to `duration`; true when it has passed, false at once or as soon as a stop is requested.
    bool pause(std::chrono::milliseconds duration);

private:
    mutable QMutex mutex_;
    QWaitCondition woken_;
    bool requested_ = false;
};

// Installs `stop` as the calling thread's stop request for the guard's lifetime, and counts the
// thread as a running worker until then. Not nestable.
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

// How long a worker may take, once asked to stop, to end what it is doing.
constexpr std::chrono::seconds WORKER_STOP_DEADLINE{15};

// Asks every worker to stop, now and for the rest of the program.
void request_program_stop();
// Waits until no worker body runs or the deadline has passed; the number still running.
int wait_for_workers(QDeadlineTimer deadline);

// For the destructor of a worker thread that has been asked to stop: waits up to
// WORKER_STOP_DEADLINE for it. Qt aborts the process when a running thread is destroyed, so a
// thread still running then ends the process here instead, with a log line naming it. Owners
// delete their threads once finished, so only a broken owner gets that far.
void join_stopped_worker(QThread& thread, const QString& name);

}  // namespace corvantis
