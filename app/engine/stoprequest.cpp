/*
 * Carries stop requests to workers and counts the worker bodies that are running. A scope object
 * installs a worker's request for its thread; the free functions look it up there, together with
 * one flag for the whole program. Every request is registered while it exists, so the program's
 * stop can wake all pauses. The registry's mutex is taken before a request's own, so code that
 * holds the latter must not take the former.
 */
#include "engine/stoprequest.h"

#include "core/logger.h"

#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cstdlib>

namespace corvantis {
namespace {

struct Workers {
    QMutex mutex;
    QWaitCondition ended;
    QSet<StopRequest*> requests;
    int running = 0;
};

Workers& workers()
{
    static Workers instance;
    return instance;
}

std::atomic<bool> program_stopping{false};
thread_local StopRequest* current_request = nullptr;

}  // namespace

StopRequest::StopRequest()
{
    Workers& all = workers();
    QMutexLocker lock(&all.mutex);
    all.requests.insert(this);
}

StopRequest::~StopRequest()
{
    Workers& all = workers();
    QMutexLocker lock(&all.mutex);
    all.requests.remove(this);
}

void StopRequest::request()
{
    QMutexLocker lock(&mutex_);
    requested_ = true;
    woken_.wakeAll();
}

bool StopRequest::requested() const
{
    QMutexLocker lock(&mutex_);
    return requested_ || program_stopping;
}

bool StopRequest::pause(std::chrono::milliseconds duration)
{
    QMutexLocker lock(&mutex_);
    const QDeadlineTimer deadline(duration);
    // Tests again after each wake, since a wait may end without cause. The mutex is held from the
    // test until the wait begins, so a request() in between cannot be missed.
    while (!requested_ && !program_stopping && !deadline.hasExpired())
        woken_.wait(&mutex_, deadline);
    return !requested_ && !program_stopping;
}

ScopedStopRequest::ScopedStopRequest(StopRequest& stop)
{
    current_request = &stop;
    Workers& all = workers();
    QMutexLocker lock(&all.mutex);
    ++all.running;
}

ScopedStopRequest::~ScopedStopRequest()
{
    // Sets null, not an earlier request, so scopes on one thread must not be nested.
    current_request = nullptr;
    Workers& all = workers();
    QMutexLocker lock(&all.mutex);
    --all.running;
    all.ended.wakeAll();
}

bool stop_requested()
{
    return program_stopping || (current_request && current_request->requested());
}

bool pause_unless_stopped(std::chrono::milliseconds duration)
{
    // Requested by request_program_stop() alone.
    static StopRequest program_end;
    return (current_request ? *current_request : program_end).pause(duration);
}

void request_program_stop()
{
    Workers& all = workers();
    QMutexLocker lock(&all.mutex);
    program_stopping = true;
    // Wakes every pause at once; the flag alone would be seen only when a pause ends.
    for (StopRequest* request : std::as_const(all.requests))
        request->request();
}

int wait_for_workers(QDeadlineTimer deadline)
{
    Workers& all = workers();
    QMutexLocker lock(&all.mutex);
    while (all.running > 0 && !deadline.hasExpired())
        all.ended.wait(&all.mutex, deadline);
    // 0 when every body has ended, otherwise how many still ran at the deadline.
    return all.running;
}

void join_stopped_worker(QThread& thread, const QString& name)
{
    if (thread.wait(QDeadlineTimer(WORKER_STOP_DEADLINE)))
        return;
    get_logger().error(QStringLiteral("The %1 did not stop within %2 s; the program ends.")
                           .arg(name)
                           .arg(WORKER_STOP_DEADLINE.count()));
    // Returning would let the caller destroy a QThread that still runs; quick_exit also skips the
    // destructors of statics that the thread may be using.
    std::quick_exit(EXIT_FAILURE);
}

}  // namespace corvantis
