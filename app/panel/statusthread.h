#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

namespace corvantis {

// The control panel's ticker: emits update_status at once and then every HEARTBEAT_SECONDS
// until asked to stop; the refresh itself runs on the GUI thread through the queued signal.
// request_stop() may be called from any thread and ends the pause at once.
class StatusThread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;
    void request_stop();

signals:
    void update_status();

protected:
    void run() override;

private:
    QMutex mutex_;
    QWaitCondition wake_;
    bool stopping_ = false;
};

}  // namespace corvantis
