#pragma once

#include "account/passwordchange.h"
#include "core/worker.h"

#include <QString>

namespace corvantis {

// Runs one password change (account/passwordchange.h), a worker (core/worker.h), and reports it
// with change_finished: success, and the message to show. Its steps do not look at a stop request
// of their own, since stopping halfway would leave keys half changed; the end of the program still
// reaches the engine runs, as it reaches every thread's.
class ChangePasswordThread final : public Worker {
    Q_OBJECT
public:
    ChangePasswordThread(const QString& username, const QString& password, const QString& new_password,
                         const QString& confirm_new_password);

signals:
    void change_finished(bool success, const QString& message);

protected:
    void work() override;

private:
    const PasswordChangeRequest request_;
};

}  // namespace corvantis
