#include "account/changepasswordthread.h"

namespace corvantis {

ChangePasswordThread::ChangePasswordThread(const QString& username, const QString& password,
                                           const QString& new_password, const QString& confirm_new_password,
                                           QObject* parent)
    : QThread(parent)
    , request_{username, password, new_password, confirm_new_password}
{
}

void ChangePasswordThread::run()
{
    const PasswordChangeOutcome outcome = change_account_password(request_);
    emit change_finished(outcome.success, outcome.message);
}

}  // namespace corvantis
