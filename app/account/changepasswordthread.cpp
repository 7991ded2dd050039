/*
 * Carries the four typed texts into one change_account_password call on the worker's thread and
 * sends its result out through change_finished; an instance serves a single request.
 */
#include "account/changepasswordthread.h"

namespace corvantis {

ChangePasswordThread::ChangePasswordThread(const QString& username, const QString& password,
                                           const QString& new_password, const QString& confirm_new_password)
    : Worker(QStringLiteral("password change thread"))
    , request_{username, password, new_password, confirm_new_password}
{
}

void ChangePasswordThread::work()
{
    const PasswordChangeOutcome outcome = change_account_password(request_);
    report(&ChangePasswordThread::change_finished, outcome.success, outcome.message);
}

}  // namespace corvantis
