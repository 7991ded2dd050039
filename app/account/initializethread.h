#pragma once

#include "engine/stoprequest.h"

#include <QString>
#include <QThread>

namespace corvantis {

// Runs the client's first-time set-up off the GUI thread. error_signal carries the message for
// the user when it failed; initialized follows every run, also a failed one.
//
// cancel() (any thread) ends the set-up at its next step: a pause between repository attempts
// wakes, a running engine command is asked to end, and the thread then emits nothing. The owner
// deletes the thread once it has finished; the destructor cancels and waits a bounded time
// (join_stopped_worker).
class InitializeThread : public QThread {
    Q_OBJECT
public:
    InitializeThread(const QString& username, const QString& password, QObject* parent = nullptr);
    ~InitializeThread() override;

    void cancel();

signals:
    void error_signal(const QString& message);
    void initialized();

protected:
    void run() override;

private:
    QString username_;
    QString password_;
    StopRequest stop_;
};

}  // namespace corvantis
