/*
 * Runs the life cycle of worker threads: each enters a shared registry when built and leaves it
 * when destroyed, and the program's end uses that registry to stop them and wait for them.
 */
#include "core/worker.h"

#include "core/logger.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cstdlib>

namespace corvantis {
namespace {

struct Registry {
    QMutex mutex;
    QSet<Worker*> workers;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

Worker::Worker(QString name)
    : name_(std::move(name))
{
    Registry& all = registry();
    QMutexLocker lock(&all.mutex);
    all.workers.insert(this);
}

Worker::~Worker()
{
    if (isRunning() && !stop_and_wait(WORKER_STOP_DEADLINE)) {
        get_logger().error(QStringLiteral("The %1 did not stop within %2 s; the program ends.")
                               .arg(name_)
                               .arg(WORKER_STOP_DEADLINE.count()));
        // quick_exit runs no static destructors, which the thread still running could otherwise
        // collide with.
        std::quick_exit(EXIT_FAILURE);
    }
    Registry& all = registry();
    QMutexLocker lock(&all.mutex);
    all.workers.remove(this);
}

void Worker::request_stop()
{
    // The request comes first, so that whatever interrupt() wakes already finds the stop set.
    stop_.request();
    interrupt();
}

bool Worker::stopping() const
{
    return stop_.requested();
}

bool Worker::stop_and_wait(std::chrono::milliseconds bound)
{
    request_stop();
    return wait(QDeadlineTimer(bound));
}

void Worker::run()
{
    const ScopedStopRequest installed(stop_);
    work();
}

void start_worker(Worker* worker)
{
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void request_program_stop()
{
    // Comes before the loop, so a worker registered after it still sees the stop through the
    // program's end.
    mark_program_ending();
    Registry& all = registry();
    QMutexLocker lock(&all.mutex);
    // The request alone: a worker may be half built or half destroyed here, so nothing of its own
    // may run. Its engine child sees the request within one wait step anyway.
    for (Worker* worker : std::as_const(all.workers))
        worker->stop_.request();
}

int wait_for_workers(QDeadlineTimer deadline)
{
    // Waits on a copy, because a worker's destructor needs the registry's mutex. The pointers stay
    // valid since workers are deleted on the thread that waits here.
    QList<Worker*> workers;
    {
        Registry& all = registry();
        QMutexLocker lock(&all.mutex);
        workers = all.workers.values();
    }
    int running = 0;
    for (Worker* worker : std::as_const(workers)) {
        // The deadline is one point in time shared by all the waits, not a span for each. A worker
        // never started counts as finished.
        if (!worker->wait(deadline))
            ++running;
    }
    return running;
}

}  // namespace corvantis
