/*
 * Turns one service login into stored credentials and an outcome. sign_in takes an answer as
 * success only when it holds a user object, stores the token from it, and on re-authentication the
 * user name and password too; other endings go through outcome_of.
 */
#include "account/signin.h"

#include "core/config.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "service/api.h"

namespace corvantis {
namespace {

void update_auth_token(const QString& auth_token)
{
    config().set(key::AUTH_TOKEN, auth_token);
}

// The two values go to different stores. If the keyring refuses the password, that is logged and
// the sign-in still counts as successful.
void update_login_and_password(const QString& username, const QString& password)
{
    config().set(key::USERNAME, username);
    const Result stored = save_password_in_keyring(password);
    if (!stored)
        get_logger().error(stored.error());
}

// None falls in with Refused, so an answer without a user object ends as a refusal even when no
// failure was set.
SignInOutcome outcome_of(LoginAttempt::Failure failure)
{
    switch (failure) {
    case LoginAttempt::Failure::Unreachable:
        return SignInOutcome::Unreachable;
    case LoginAttempt::Failure::NotSecure:
        return SignInOutcome::NotSecure;
    case LoginAttempt::Failure::None:
    case LoginAttempt::Failure::Refused:
        break;
    }
    return SignInOutcome::Refused;
}

}  // namespace

SignInOutcome sign_in(const QString& username, const QString& password, bool reauth)
{
    Logger& logger = get_logger();
    const LoginAttempt attempt = attempt_login(username, password);
    const std::optional<QJsonObject>& answer = attempt.answer;
    if (!answer || !answer->value(QStringLiteral("user")).isObject()) {
        logger.error(QStringLiteral("User login failed."));
        return outcome_of(attempt.failure);
    }
    logger.info(QStringLiteral("User is retrieved"));
    update_auth_token(
        answer->value(QStringLiteral("user")).toObject().value(QStringLiteral("access_token")).toString());
    if (reauth) {
        update_login_and_password(username, password);
        logger.info(QStringLiteral("User reauth successful."));
    }
    return SignInOutcome::SignedIn;
}

}  // namespace corvantis
