/*
 * Removes the account password from the credential store and turns the result into a bool, sending
 * a failure to both the log and the error reports.
 */
#include "account/signout.h"

#include "core/keyring.h"
#include "core/logger.h"
#include "reports/sentry.h"

namespace corvantis {

bool forget_account_password()
{
    const Result removed = remove_password_from_keyring();
    if (removed) {
        get_logger().info(QStringLiteral("Account password removed from the credential store."));
        return true;
    }
    get_logger().error(removed.error());
    sentry::capture_message(removed.error(), QStringLiteral("error"));
    return false;
}

}  // namespace corvantis
