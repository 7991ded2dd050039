/*
 * Registers handlers with the HTTP server, each wrapped in the checks of its kind. An api route
 * first asks the fault injector whether to delay, replace or spoil the answer; an admin route
 * first checks the peer's address and the bearer token. The wrappers capture this table, so it
 * must stay in place while the server runs.
 */
#include "routetable.h"

#include "jsonreply.h"
#include "requestauth.h"
#include "secrets.h"

#include <chrono>
#include <thread>

namespace corvantis::devservice {
namespace {

QString method_name(HttpMethod method)
{
    switch (method) {
    case HttpMethod::get:
        return QStringLiteral("GET");
    case HttpMethod::post:
        return QStringLiteral("POST");
    case HttpMethod::put:
        return QStringLiteral("PUT");
    case HttpMethod::del:
        return QStringLiteral("DELETE");
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return {};
}

}  // namespace

RouteTable::RouteTable(httplib::Server& server, FaultInjector& faults, QString admin_token)
    : server_(server)
    , faults_(faults)
    , admin_token_(std::move(admin_token))
{
}

void RouteTable::api(HttpMethod method, const std::string& pattern, RouteHandler handler)
{
    add(method, pattern,
        [this, method, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
            // Looked up by the path of the actual request, not by the route's pattern, so a fault
            // can concern a single resource.
            const std::optional<Fault> fault = faults_.take(method_name(method), QString::fromStdString(request.path));
            if (!fault) {
                handler(request, response);
                return;
            }
            // The wait holds one of the server's pool threads for its whole length.
            if (fault->delay_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));
            // With a status of its own, such as 503, the fault answers and the handler never runs,
            // so nothing changes in the state. With 0 the handler does its work and only the
            // answer is affected.
            if (fault->status != 0)
                reply_message(response, fault->status, QStringLiteral("Injected fault."));
            else
                handler(request, response);
            // Has to come last, since it works on the body that either branch has just written.
            FaultInjector::spoil_body(fault->body, response.body);
        });
}

void RouteTable::admin(HttpMethod method, const std::string& pattern, RouteHandler handler)
{
    add(method, pattern,
        [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
            // Tested before the token, so a remote peer gets 403 even with the right one. No fault
            // is taken on this path, so injected faults leave admin routes alone.
            if (!is_loopback_peer(request)) {
                reply_message(response, 403, QStringLiteral("Admin routes answer loopback peers only."));
                return;
            }
            if (!secrets_equal(bearer_token(request).toUtf8(), admin_token_.toUtf8())) {
                reply_message(response, 401, QStringLiteral("Unauthenticated."));
                return;
            }
            handler(request, response);
        });
}

void RouteTable::add(HttpMethod method, const std::string& pattern, RouteHandler handler)
{
    switch (method) {
    case HttpMethod::get:
        server_.Get(pattern, std::move(handler));
        break;
    case HttpMethod::post:
        server_.Post(pattern, std::move(handler));
        break;
    case HttpMethod::put:
        server_.Put(pattern, std::move(handler));
        break;
    case HttpMethod::del:
        server_.Delete(pattern, std::move(handler));
        break;
    }
}

}  // namespace corvantis::devservice
