/*
 * Answers the /_admin calls that tests use to inject faults and to change accounts, computer
 * records and the storage address directly. The handlers that touch the state check the body
 * first, if they need one, then take the state lock and look up their target. Those that change an
 * account or a record save before they report success. The fault calls go to the fault injector
 * alone and take no state lock. add_admin_routes at the end ties the handlers to methods and
 * paths.
 */
#include "adminroutes.h"

#include "jsonreply.h"

#include <QJsonObject>

namespace corvantis::devservice {
namespace {

const QString NOT_FOUND = QStringLiteral("Not found.");
const QString SAVE_FAILED = QStringLiteral("The state could not be saved.");
const QString NOT_AN_OBJECT = QStringLiteral("The body must be a JSON object.");

void add_fault(FaultInjector& faults, const httplib::Request& request, httplib::Response& response)
{
    const std::optional<QJsonObject> body = request_object(request);
    // Two checks with separate answers: the body must be an object at all, and then one that the
    // injector can parse, whose own error text is passed on.
    if (!body) {
        reply_message(response, 400, NOT_AN_OBJECT);
        return;
    }
    FaultParseResult parsed = FaultInjector::parse(*body);
    if (!parsed.fault) {
        reply_message(response, 400, parsed.error);
        return;
    }
    // The fault is moved into the injector, so the reply echoes the request body instead of the
    // parsed fault.
    faults.add(std::move(*parsed.fault));
    reply_json(response, 200, {{QStringLiteral("fault"), *body}});
}

void drop_computer(ServiceState& state, const httplib::Request& request, httplib::Response& response)
{
    // Held until the function returns, because record and account point into the shared state. The
    // lock needs a name: an unnamed one would be released at the end of this line.
    const auto held = state.lock();
    // The pattern admits digits of any length, so there may be no usable number; 0 is then looked
    // up in its place.
    const ComputerRecord* record = state.computers().find(path_number(request, 1).value_or(0));
    if (!record) {
        reply_message(response, 404, NOT_FOUND);
        return;
    }
    // Its repository goes too, so that a computer registered again under the same uuid can
    // create a fresh one.
    const Account* account = state.accounts().find(record->user_id);
    // The repository goes first, since finding it takes the record that the next step removes.
    // Without an owner there is no account to find a repository by, and that counts as removed.
    const bool removed = !account || state.repositories().remove(*account, *record);
    state.computers().remove(record->id);
    if (!removed || !state.save()) {
        reply_message(response, 500, SAVE_FAILED);
        return;
    }
    reply_json(response, 200, {});
}

void set_quota(ServiceState& state, const httplib::Request& request, httplib::Response& response)
{
    const std::optional<QJsonObject> body = request_object(request);
    // -1 stands for a missing field, text such as "10" or a fraction, so the one check below
    // refuses these together with negative numbers. A quota of 0 is accepted.
    const qint64 quota = body ? body->value(QStringLiteral("quota_bytes")).toInteger(-1) : -1;
    if (!body || quota < 0) {
        reply_message(response, 400, QStringLiteral("Expected {\"username\", \"quota_bytes\"}."));
        return;
    }
    const auto held = state.lock();
    // The name is compared without regard to case, and a missing username is looked up as an empty
    // one.
    Account* account = state.accounts().find_by_name(body->value(QStringLiteral("username")).toString());
    if (!account) {
        reply_message(response, 404, NOT_FOUND);
        return;
    }
    account->quota_bytes = quota;
    if (!state.save()) {
        reply_message(response, 500, SAVE_FAILED);
        return;
    }
    // The quota goes out under the same field name that space_usage uses for it.
    reply_json(response, 200, {{QStringLiteral("available"), quota}});
}

// Unlike the maintenance call, a flag set here stays until it is cleared here.
void set_maintenance(ServiceState& state, const httplib::Request& request, httplib::Response& response)
{
    const std::optional<QJsonObject> body = request_object(request);
    // The type is checked because toBool would quietly read 1 or "true" as false and so clear the
    // flag.
    if (!body || !body->value(QStringLiteral("maintenance")).isBool()) {
        reply_message(response, 400, QStringLiteral("Expected {\"maintenance\": true or false}."));
        return;
    }
    const auto held = state.lock();
    ComputerRecord* record = state.computers().find(path_number(request, 1).value_or(0));
    if (!record) {
        reply_message(response, 404, NOT_FOUND);
        return;
    }
    record->maintenance = body->value(QStringLiteral("maintenance")).toBool();
    // Replaces a deadline that start_maintenance may have left, which would otherwise still be
    // attached to the flag set here.
    record->maintenance_until_ms = 0;
    if (!state.save()) {
        reply_message(response, 500, SAVE_FAILED);
        return;
    }
    reply_json(response, 200, record->to_stored());
}

void raw_record(ServiceState& state, const httplib::Request& request, httplib::Response& response)
{
    const auto held = state.lock();
    const ComputerRecord* record = state.computers().find(path_number(request, 1).value_or(0));
    if (!record) {
        reply_message(response, 404, NOT_FOUND);
        return;
    }
    // With the storage it lives on, whose keys a test must know to look for them.
    QJsonObject stored = record->to_stored();
    // Just the storage part comes from the answer that clients get; the other fields stay as they
    // are stored.
    stored.insert(QStringLiteral("storage"), state.answer_of(*record).value(QStringLiteral("storage")));
    reply_json(response, 200, stored);
}

void set_storage_url(ServiceState& state, const httplib::Request& request, httplib::Response& response)
{
    const std::optional<QJsonObject> body = request_object(request);
    // A missing url would otherwise be read as empty text. The text itself is not examined, so an
    // empty string passes.
    if (!body || !body->value(QStringLiteral("url")).isString()) {
        reply_message(response, 400, QStringLiteral("Expected {\"url\": text}."));
        return;
    }
    const auto held = state.lock();
    state.set_storage_url(body->value(QStringLiteral("url")).toString());
    reply_json(response, 200, {});
}

}  // namespace

// The handlers capture state and faults by reference, so both must outlive the route table. The
// bracketed group in a pattern is the number that path_number(request, 1) reads; another group
// placed before it would shift that index.
void add_admin_routes(RouteTable& routes, ServiceState& state, FaultInjector& faults)
{
    routes.admin(HttpMethod::post, "/_admin/faults",
                 [&faults](const httplib::Request& request, httplib::Response& response) {
                     add_fault(faults, request, response);
                 });
    // Removes the faults all together; there is no call here for a single one.
    routes.admin(HttpMethod::del, "/_admin/faults", [&faults](const httplib::Request&, httplib::Response& response) {
        faults.clear();
        reply_json(response, 200, {});
    });
    routes.admin(HttpMethod::del, R"(/_admin/backups/(\d+))",
                 [&state](const httplib::Request& request, httplib::Response& response) {
                     drop_computer(state, request, response);
                 });
    routes.admin(HttpMethod::get, R"(/_admin/backups/(\d+))",
                 [&state](const httplib::Request& request, httplib::Response& response) {
                     raw_record(state, request, response);
                 });
    routes.admin(HttpMethod::put, R"(/_admin/backups/(\d+)/maintenance)",
                 [&state](const httplib::Request& request, httplib::Response& response) {
                     set_maintenance(state, request, response);
                 });
    routes.admin(HttpMethod::put, "/_admin/quota",
                 [&state](const httplib::Request& request, httplib::Response& response) {
                     set_quota(state, request, response);
                 });
    routes.admin(HttpMethod::put, "/_admin/storage_url",
                 [&state](const httplib::Request& request, httplib::Response& response) {
                     set_storage_url(state, request, response);
                 });
}

}  // namespace corvantis::devservice
