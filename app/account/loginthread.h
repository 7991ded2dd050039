#pragma once

#include <QString>
#include <QThread>

namespace corvantis {

// Runs one sign-in attempt (account/signin.h) off the GUI thread and reports it with
// attempt_finished, queued to the thread that connected. The attempt's signal has a name of its
// own so that QThread::finished stays free for the owner's clean-up.
class LoginThread : public QThread {
    Q_OBJECT
public:
    LoginThread(const QString& username, const QString& password, bool reauth, QObject* parent = nullptr);

signals:
    void attempt_finished(bool success);

protected:
    void run() override;

private:
    const QString username_;
    const QString password_;
    const bool reauth_;
};

}  // namespace corvantis
