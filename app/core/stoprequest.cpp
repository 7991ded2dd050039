/*
 * Gives threads pauses that can be cut short. A pause waits on the thread's current request, set
 * by ScopedStopRequest, or on a shared one when the thread has none; the flag for the program's
 * end counts in every check.
 */
#include "core/stoprequest.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <atomic>

namespace corvantis {
namespace {

std::atomic<bool> program_ending{false};
thread_local StopRequest* current_request = nullptr;

// The pause of a thread without a request of its own; requested by the end of the program alone.
StopRequest& program_end()
{
    static StopRequest request;
    return request;
}

}  // namespace

void StopRequest::request()
{
    // Changing the flag under the mutex keeps a pausing thread from testing it and then missing
    // the wake-up.
    QMutexLocker lock(&mutex_);
    requested_ = true;
    woken_.wakeAll();
}

bool StopRequest::requested() const
{
    QMutexLocker lock(&mutex_);
    return requested_ || program_ending;
}

bool StopRequest::pause(std::chrono::milliseconds duration)
{
    QMutexLocker lock(&mutex_);
    // One fixed deadline, so an early wake-up does not lengthen the pause.
    const QDeadlineTimer deadline(duration);
    // A nudge changes the count and ends the pause early, but the result is still true, as nothing
    // was stopped.
    const quint64 nudges = nudges_;
    while (!requested_ && !program_ending && !deadline.hasExpired() && nudges_ == nudges)
        woken_.wait(&mutex_, deadline);
    return !requested_ && !program_ending;
}

void StopRequest::nudge()
{
    QMutexLocker lock(&mutex_);
    ++nudges_;
    woken_.wakeAll();
}

ScopedStopRequest::ScopedStopRequest(StopRequest& stop)
{
    // Only the address is kept, so the request must outlive this scope.
    current_request = &stop;
}

ScopedStopRequest::~ScopedStopRequest()
{
    current_request = nullptr;
}

bool stop_requested()
{
    return program_ending || (current_request && current_request->requested());
}

bool pause_unless_stopped(std::chrono::milliseconds duration)
{
    return (current_request ? *current_request : program_end()).pause(duration);
}

void mark_program_ending()
{
    program_ending = true;
    program_end().request();
}

}  // namespace corvantis
