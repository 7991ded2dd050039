#include "panel/statusthread.h"

#include "core/constants.h"

#include <QMutexLocker>

namespace corvantis {

void StatusThread::request_stop()
{
    QMutexLocker lock(&mutex_);
    stopping_ = true;
    wake_.wakeAll();
}

void StatusThread::run()
{
    QMutexLocker lock(&mutex_);
    while (!stopping_) {
        emit update_status();
        wake_.wait(&mutex_, QDeadlineTimer(HEARTBEAT_SECONDS * 1000));
    }
}

}  // namespace corvantis
