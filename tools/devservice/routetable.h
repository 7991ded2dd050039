#pragma once

#include "faultinjector.h"

#include <QString>

#include <httplib.h>

#include <functional>
#include <string>

namespace corvantis::devservice {

enum class HttpMethod { get, post, put, del };

using RouteHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

// Registers the routes with the server. API routes pass through fault injection; admin routes
// answer only loopback peers that present the built-in token.
class RouteTable {
public:
    RouteTable(httplib::Server& server, FaultInjector& faults, QString admin_token);

    void api(HttpMethod method, const std::string& pattern, RouteHandler handler);
    void admin(HttpMethod method, const std::string& pattern, RouteHandler handler);

private:
    void add(HttpMethod method, const std::string& pattern, RouteHandler handler);

    httplib::Server& server_;
    FaultInjector& faults_;
    QString admin_token_;
};

}  // namespace corvantis::devservice
