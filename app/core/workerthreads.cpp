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
    workers().removeAll(nullptr);
    workers().append(thread);
    thread->start();
}

bool wait_for_workers(QDeadlineTimer deadline)
{
    bool all_ended = true;
    for (const QPointer<QThread>& worker : std::as_const(workers())) {
        if (worker && !worker->wait(deadline))
            all_ended = false;
    }
    return all_ended;
}

}  // namespace corvantis
