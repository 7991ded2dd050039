#pragma once

#include <QJsonObject>
#include <QList>
#include <QThread>

namespace corvantis {

// Fetches the account's computer records off the GUI thread, so that a window that offers them
// keeps its event loop (and the heartbeat) running meanwhile. listed reports the records, or
// ok false when no list came back.
class ComputersThread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;

signals:
    void listed(const QList<QJsonObject>& records, bool ok);

protected:
    void run() override;
};

}  // namespace corvantis
