/*
 * Starts the local service, points the environment at it, empties the configuration, sets up the
 * core and signs in, in that order; a failing step leaves its reason in error_ and skips what
 * follows.
 */
#include "signedinhome.h"

#include "core/config.h"
#include "core/coreinit.h"
#include "service/api.h"

#include <utility>

namespace corvantis::test {

SignedInHome::SignedInHome(const QString& username, QList<DevServiceAccount> accounts)
    : service_(std::make_unique<DevService>(std::move(accounts)))
{
    if (!service_->start()) {
        error_ = service_->error();
        return;
    }
    service_->apply_to_environment();
    config().reset(IniDocument());
    // HOME already names the temporary folder here, because home_ is constructed before this body
    // runs.
    if (!initialize_core().ok())
        error_ = QStringLiteral("the home folder could not be prepared");
    else if (!sign_in(username))
        error_ = QStringLiteral("sign-in refused");
}

bool SignedInHome::sign_in(const QString& username)
{
    // The local service's accounts have the lower-cased user name followed by "-password".
    const auto answer = login(username, username.toLower() + QStringLiteral("-password"));
    if (!answer)
        return false;
    config().set(key::AUTH_TOKEN,
                 answer->value(QStringLiteral("user")).toObject().value(QStringLiteral("access_token")).toString());
    return true;
}

}  // namespace corvantis::test
