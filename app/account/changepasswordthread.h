#pragma once

#include "account/passwordchange.h"

#include <QString>
#include <QThread>

namespace corvantis {

// Runs one password change (account/passwordchange.h) off the GUI thread and reports it with
// change_finished, queued to the thread that connected: success, and the message to show. The
// change's signal has a name of its own so that QThread::finished stays free for the owner's
// clean-up. Runs to its end once started: stopping halfway would leave keys half changed.
class ChangePasswordThread : public QThread {
    Q_OBJECT
public:
    ChangePasswordThread(const QString& username, const QString& password, const QString& new_password,
                         const QString& confirm_new_password, QObject* parent = nullptr);

signals:
    void change_finished(bool success, const QString& message);

protected:
    void run() override;

private:
    const PasswordChangeRequest request_;
};

}  // namespace corvantis
