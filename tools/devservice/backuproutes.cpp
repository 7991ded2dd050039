/*
 * Serves the calls a backup client makes on its computer records: create, update, read, list,
 * start maintenance, ask for the space used and inherit another computer's history. All but the
 * last go through with_account, which takes the state lock, turns the bearer token into an account
 * and then runs the handler. Inherit uses Basic credentials and does its own locking. Records are
 * looked up together with the account's id, and changes are saved before the reply reports
 * success.
 */
#include "backuproutes.h"

#include "jsonreply.h"
#include "recordfields.h"
#include "requestauth.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace corvantis::devservice {
namespace {

const QString NOT_FOUND = QStringLiteral("Not found.");
const QString SAVE_FAILED = QStringLiteral("The state could not be saved.");

qint64 now_ms()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Gives the replies about one record a common shape: the client's view of it under "backup".
QJsonObject record_answer(ServiceState& state, const ComputerRecord& record)
{
    return {{QStringLiteral("backup"), state.answer_of(record)}};
}

// Routes behind the account's access token; the handler runs under the state lock.
RouteHandler with_account(ServiceState& state,
                          std::function<void(Account&, const httplib::Request&, httplib::Response&)> handler)
{
    return [&state, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        // The lock lasts until the handler has returned, which keeps the account reference and any
        // record pointers valid. The handlers wrapped here rely on this and do not lock for
        // themselves.
        const auto held = state.lock();
        // A request without a bearer token ends here too, since find_by_token finds nothing for an
        // empty one.
        Account* account = state.accounts().find_by_token(bearer_token(request));
        if (!account) {
            reply_message(response, 401, QStringLiteral("Unauthenticated."));
            return;
        }
        handler(*account, request, response);
    };
}

void create_record(ServiceState& state, Account& account, const httplib::Request& request, httplib::Response& response)
{
    const std::optional<QJsonObject> body = request_object(request);
    if (!body) {
        reply_message(response, 400, QStringLiteral("The body must be a JSON object."));
        return;
    }
    // The result holds either an error naming the field or a finished record, so the record may be
    // used only after the error has been ruled out.
    NewRecordResult created = record_from_create_body(*body, account);
    if (created.error) {
        reply_field_error(response, 400, created.error->field, created.error->message);
        return;
    }
    // The uuid has to be new within this account; the same uuid under another account is not
    // looked at. Check and add happen under one lock, so two requests at once cannot both pass.
    if (state.computers().uuid_taken(account.id, created.record->uuid)) {
        reply_field_error(response, 400, QStringLiteral("uuid"), QStringLiteral("The uuid has already been taken."));
        return;
    }
    // The answer is built from the record as the store holds it, not from the one parsed out of
    // the body.
    const ComputerRecord& record = state.computers().add(*created.record);
    if (!state.save()) {
        reply_message(response, 500, SAVE_FAILED);
        return;
    }
    reply_json(response, 201, record_answer(state, record));
}

void update_record(ServiceState& state, Account& account, const httplib::Request& request, httplib::Response& response)
{
    // A record of another account gives the same 404 as one that does not exist, so ids of others
    // are not revealed.
    ComputerRecord* record = state.computers().find_owned(path_number(request, 1).value_or(0), account.id);
    if (!record) {
        reply_message(response, 404, NOT_FOUND);
        return;
    }
    const std::optional<QJsonObject> body = request_object(request);
    if (!body) {
        reply_message(response, 400, QStringLiteral("The body must be a JSON object."));
        return;
    }
    // Works on the stored record itself, so after success there is nothing to put back and saving
    // can follow directly.
    if (const std::optional<FieldError> error = apply_record_update(*record, *body)) {
        reply_field_error(response, 400, error->field, error->message);
        return;
    }
    if (!state.save()) {
        reply_message(response, 500, SAVE_FAILED);
        return;
    }
    reply_json(response, 200, record_answer(state, *record));
}

void get_record(ServiceState& state, Account& account, const httplib::Request& request, httplib::Response& response)
{
    const ComputerRecord* record = state.computers().find_owned(path_number(request, 1).value_or(0), account.id);
    if (!record) {
        reply_message(response, 404, NOT_FOUND);
        return;
    }
    reply_json(response, 200, record_answer(state, *record));
}

void get_my_records(ServiceState& state, Account& account, httplib::Response& response)
{
    // An account without computers gets an empty list and status 200, not a 404.
    QJsonArray records;
    for (const ComputerRecord* record : state.computers().owned_by(account.id))
        records.append(state.answer_of(*record));
    reply_json(response, 200, {{QStringLiteral("backups"), records}});
}

void space_usage(ServiceState& state, Account& account, httplib::Response& response)
{
    const qint64 used = state.repositories().bytes_used(account);
    // A negative count means that the storage could not be measured; 0 is a valid answer for an
    // account that has stored nothing.
    if (used < 0) {
        reply_message(response, 500, QStringLiteral("The storage could not tell the space used."));
        return;
    }
    // "available" is the whole quota, not what is left of it: with a quota of 100 and 30 used, the
    // reply says 100 and 30.
    reply_json(response, 200, {{QStringLiteral("available"), account.quota_bytes}, {QStringLiteral("used"), used}});
}

void start_maintenance(ServiceState& state, Account& account, const httplib::Request& request,
                       httplib::Response& response)
{
    ComputerRecord* record = state.computers().find_owned(path_number(request, 1).value_or(0), account.id);
    if (!record) {
        reply_message(response, 404, NOT_FOUND);
        return;
    }
    record->maintenance = true;
    // The deadline is in milliseconds: 600 seconds put it 600000 past now. Widening to qint64
    // first keeps the product from overflowing 32 bits, which 3000000 seconds would do. Another
    // call during maintenance moves the deadline on, and a flag set without one by the admin call
    // receives one.
    record->maintenance_until_ms = now_ms() + qint64(state.maintenance_seconds()) * 1000;
    if (!state.save()) {
        reply_message(response, 500, SAVE_FAILED);
        return;
    }
    reply_json(response, 200, record_answer(state, *record));
}

// The "from" computer keeps its own history: the "to" computer gets a copy of it in place of
// its own repository, and the totals of its last backup.
void inherit(ServiceState& state, const httplib::Request& request, httplib::Response& response)
{
    const std::optional<BasicCredentials> credentials = basic_credentials(request);
    // Taken here because this route is registered without with_account. The credentials are parsed
    // beforehand, as that needs no state.
    const auto held = state.lock();
    Account* account
        = credentials ? state.accounts().authenticate(credentials->username, credentials->password) : nullptr;
    if (!account) {
        reply_message(response, 401, QStringLiteral("Invalid credentials."));
        return;
    }
    // The first number in the path is the source and the second the target. Both must belong to
    // the account that signed in, or the reply is 404.
    const ComputerRecord* from = state.computers().find_owned(path_number(request, 1).value_or(0), account->id);
    ComputerRecord* to = state.computers().find_owned(path_number(request, 2).value_or(0), account->id);
    if (!from || !to) {
        reply_message(response, 404, NOT_FOUND);
        return;
    }
    // Must come before the copy, which replaces the target's repository and would here be
    // replacing its own source.
    if (from->id == to->id) {
        reply_message(response, 400, QStringLiteral("A computer cannot inherit its own history."));
        return;
    }
    // Checked first so that a source without a repository leaves the target's own one untouched.
    if (!state.repositories().exists(*account, *from)) {
        reply_message(response, 409, QStringLiteral("The computer has no backup history."));
        return;
    }
    // The slow and fallible step comes before the record is changed: if the copy fails, the
    // target's totals still describe its last backup.
    if (!state.repositories().replace_with_copy(*account, *from, *to)) {
        reply_message(response, 500, QStringLiteral("The backup history could not be copied."));
        return;
    }
    // These three totals now describe the copied history. The target's other fields, such as its
    // id and uuid, remain its own.
    to->last_backed_up_at = from->last_backed_up_at;
    to->last_backed_up_num_files = from->last_backed_up_num_files;
    to->last_backed_up_size = from->last_backed_up_size;
    to->updated_at = QDateTime::currentDateTimeUtc();
    if (!state.save()) {
        reply_message(response, 500, SAVE_FAILED);
        return;
    }
    reply_json(response, 200, record_answer(state, *to));
}

}  // namespace

// The numbered groups in the patterns are what path_number reads, so their order is part of each
// handler's contract. The handlers keep state by reference, and it must outlive the routes.
void add_backup_routes(RouteTable& routes, ServiceState& state)
{
    routes.api(
        HttpMethod::post, "/api/v1/backups/create",
        with_account(state, [&state](Account& account, const httplib::Request& request, httplib::Response& response) {
            create_record(state, account, request, response);
        }));
    routes.api(
        HttpMethod::put, R"(/api/v1/backups/update/(\d+))",
        with_account(state, [&state](Account& account, const httplib::Request& request, httplib::Response& response) {
            update_record(state, account, request, response);
        }));
    routes.api(HttpMethod::get, "/api/v1/backups/get_my",
               with_account(state, [&state](Account& account, const httplib::Request&, httplib::Response& response) {
                   get_my_records(state, account, response);
               }));
    // The group takes digits alone, so this pattern does not also match get_my, the other GET path
    // under backups.
    routes.api(
        HttpMethod::get, R"(/api/v1/backups/(\d+))",
        with_account(state, [&state](Account& account, const httplib::Request& request, httplib::Response& response) {
            get_record(state, account, request, response);
        }));
    routes.api(
        HttpMethod::post, R"(/api/v1/backups/maintenance/(\d+))",
        with_account(state, [&state](Account& account, const httplib::Request& request, httplib::Response& response) {
            start_maintenance(state, account, request, response);
        }));
    routes.api(HttpMethod::get, "/api/v1/user/space-usage",
               with_account(state, [&state](Account& account, const httplib::Request&, httplib::Response& response) {
                   space_usage(state, account, response);
               }));
    // Registered without with_account, which would demand a bearer token and already hold the lock
    // when inherit takes it.
    routes.api(
        HttpMethod::post, R"(/api/v1/inherit/(\d+)/(\d+))",
        [&state](const httplib::Request& request, httplib::Response& response) { inherit(state, request, response); });
}

}  // namespace corvantis::devservice
