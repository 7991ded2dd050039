/*
 * Starts threads that delete themselves and keeps guarded pointers to them for the wait at the
 * program's end.
 */
#include "core/workerthreads.h"

#include <QList>
#include <QPointer>
#include <QThread>

namespace corvantis {
namespace {

QList<QPointer<QThread>>& workers()
{
    static QList<QPointer<QThread>> started;
    return started;
}

}  // namespace

void start_worker(QThread* thread)
{
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A QPointer turns null once its thread is deleted; dropping those keeps the list from
    // growing.
    workers().removeAll(nullptr);
    workers().append(thread);
    thread->start();
}

int wait_for_started_threads(QDeadlineTimer deadline)
{
    int running = 0;
    for (const QPointer<QThread>& worker : std::as_const(workers())) {
        if (worker && !worker->wait(deadline))
            ++running;
    }
    return running;
}

}  // namespace corvantis
