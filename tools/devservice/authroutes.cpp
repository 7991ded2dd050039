/*
 * Signs users in and changes their passwords. Login wants the service's own token as bearer and
 * exchanges a username and password for a new access token. A password change is two calls to one
 * path, both with Basic credentials: the first names the new password, the second sets "complete"
 * and signs in with that new password. Between the two calls either password authenticates. State
 * is read and changed under the state lock and saved before success is reported.
 */
#include "authroutes.h"

#include "jsonreply.h"
#include "passwordhash.h"
#include "requestauth.h"
#include "secrets.h"

#include <QJsonObject>

namespace corvantis::devservice {
namespace {

// Shared by unknown users, wrong passwords and missing credentials, so the reply does not tell
// which it was.
const QString INVALID_CREDENTIALS = QStringLiteral("Invalid credentials.");

void login(ServiceState& state, const QString& auth_token, const httplib::Request& request, httplib::Response& response)
{
    // This bearer is the token given to add_auth_routes, not one of an account. It is checked
    // before the body is read or the lock taken.
    if (!secrets_equal(bearer_token(request).toUtf8(), auth_token.toUtf8())) {
        reply_message(response, 401, QStringLiteral("Unauthenticated."));
        return;
    }
    const std::optional<QJsonObject> body = request_object(request);
    if (!body) {
        reply_message(response, 401, INVALID_CREDENTIALS);
        return;
    }
    const auto held = state.lock();
    Account* account = state.accounts().authenticate(body->value(QStringLiteral("username")).toString(),
                                                     body->value(QStringLiteral("password")).toString());
    if (!account) {
        reply_message(response, 401, INVALID_CREDENTIALS);
        return;
    }
    // The clear token exists just for this reply, as the account keeps its digest. A missing
    // token_name gives a token with an empty name.
    const QString token = state.accounts().issue_token(*account, body->value(QStringLiteral("token_name")).toString());
    // Saving comes before the reply, so that no client receives a token which a restart would
    // forget.
    if (!state.save()) {
        reply_message(response, 500, QStringLiteral("The state could not be saved."));
        return;
    }
    reply_json(response, 200,
               {{QStringLiteral("user"),
                 QJsonObject{{QStringLiteral("id"), account->id},
                             {QStringLiteral("username"), account->username},
                             {QStringLiteral("access_token"), token}}}});
}

void begin_change(ServiceState& state, Account& account, const QString& new_password, httplib::Response& response)
{
    if (new_password.isEmpty()) {
        reply_field_error(response, 400, QStringLiteral("new_password"),
                          QStringLiteral("The new password field is required."));
        return;
    }
    // A second start would replace the pending hash while the client may already be adding keys
    // for the first new password.
    if (account.changing_password()) {
        reply_json(response, 409, {{QStringLiteral("started"), false}});
        return;
    }
    state.accounts().begin_password_change(account, new_password);
    if (!state.save()) {
        reply_message(response, 500, QStringLiteral("The state could not be saved."));
        return;
    }
    reply_json(response, 200, {{QStringLiteral("started"), true}});
}

// The records and the storage take the new password only now: until here the repositories are
// opened with the old one, while the client adds a key for the new one.
void complete_change(ServiceState& state, Account& account, const QString& new_password, httplib::Response& response)
{
    // Also keeps complete_password_change from moving an empty pending hash into place.
    if (!account.changing_password()) {
        reply_json(response, 409, {{QStringLiteral("completed"), false}});
        return;
    }
    // During a change the old password still passes authenticate, so this makes sure the caller
    // used the new one. With old "a" and pending "b", a call signed with "a" gets this far and is
    // refused here; otherwise the records would be given "a".
    if (!verify_password(new_password, account.pending_password_hash)) {
        reply_message(response, 401, INVALID_CREDENTIALS);
        return;
    }
    state.accounts().complete_password_change(account, new_password);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Every record of the account carries the password, so they change together under the one
    // lock.
    for (ComputerRecord* record : state.computers().owned_by(account.id)) {
        record->restic_password = new_password;
        record->updated_at = now;
    }
    // The order matters: the storage gets the new credentials after the state holding them has
    // been saved, and not at all if saving failed.
    if (!state.save() || !state.publish_storage_credentials()) {
        reply_message(response, 500, QStringLiteral("The state could not be saved."));
        return;
    }
    reply_json(response, 200, {{QStringLiteral("completed"), true}});
}

void change_password(ServiceState& state, const httplib::Request& request, httplib::Response& response)
{
    const std::optional<BasicCredentials> credentials = basic_credentials(request);
    const auto held = state.lock();
    // Missing credentials end in the same null account as wrong ones. Past the check below,
    // credentials is therefore known to hold a value.
    Account* account
        = credentials ? state.accounts().authenticate(credentials->username, credentials->password) : nullptr;
    if (!account) {
        reply_message(response, 401, INVALID_CREDENTIALS);
        return;
    }
    const std::optional<QJsonObject> body = request_object(request);
    if (!body) {
        reply_message(response, 400, QStringLiteral("The body must be a JSON object."));
        return;
    }
    // An absent or non-boolean "complete" means a start. Completion takes the new password from
    // the Basic credentials and ignores any new_password in the body.
    if (body->value(QStringLiteral("complete")).toBool(false))
        complete_change(state, *account, credentials->password, response);
    else
        begin_change(state, *account, body->value(QStringLiteral("new_password")).toString(), response);
}

}  // namespace

// auth_token is copied into its handler, while state is held by reference and must outlive the
// routes.
void add_auth_routes(RouteTable& routes, ServiceState& state, const QString& auth_token)
{
    routes.api(HttpMethod::post, "/api/v1/auth/login",
               [&state, auth_token](const httplib::Request& request, httplib::Response& response) {
                   login(state, auth_token, request, response);
               });
    routes.api(HttpMethod::post, "/api/v1/auth/change-password",
               [&state](const httplib::Request& request, httplib::Response& response) {
                   change_password(state, request, response);
               });
}

}  // namespace corvantis::devservice
