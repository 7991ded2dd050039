#pragma once

#include "net/httpclient.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvantis {

// How long a service call may wait: for the connection, for a stalled transfer, for the whole
// exchange. An expiry counts as a connection failure.
struct RequestTimeouts {
    int connect_ms = HttpRequest{}.connect_timeout_ms;
    int stall_ms = HttpRequest{}.stall_timeout_ms;
    int total_ms = HttpRequest{}.total_timeout_ms;
};

// Lets a test wait less for a service that does not answer; the default argument brings back the
// program's own limits.
void set_request_timeouts_for_tests(const RequestTimeouts& timeouts = {});

// A request to the service API: BASE_API_URL() + path, with the time-outs in force.
HttpRequest api_request(const QByteArray& method, const QString& path);
void add_header(HttpRequest& request, const QByteArray& name, const QByteArray& value);
// Keeps the transport from adding a header of its own (a form Content-Type on a POST without a
// body, a catch-all Accept), so that a request carries exactly the headers the service expects.
void suppress_header(HttpRequest& request, const QByteArray& name);
// Accept JSON and authorise with the bearer token.
void add_bearer(HttpRequest& request, const QString& token);
// The body as JSON, with its Content-Type.
void set_json_body(HttpRequest& request, const QJsonObject& body);

// The account's access token, as the configuration holds it at this moment.
QString access_token();

struct ParsedAnswer {
    std::optional<QJsonObject> object;
    QString error;  // why there is no object; never holds the answer itself
};
// The answer as a JSON object.
ParsedAnswer parse_answer(const QByteArray& body);

}  // namespace corvantis
