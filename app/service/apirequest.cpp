/*
 * Prepares requests to the service and reads its answers; nothing is sent here. A caller starts
 * with api_request, which fills in method, address and time-outs, and then passes the same
 * HttpRequest through the helpers that append headers or set the body. The time-outs in force are
 * the one state kept in this code, guarded by a mutex.
 */
#include "service/apirequest.h"

#include "core/config.h"
#include "core/deployment.h"

#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

namespace corvantis {
namespace {

QMutex timeouts_mutex;
RequestTimeouts timeouts_in_force;

RequestTimeouts current_timeouts()
{
    // The copy is made under the lock, so the three limits of a request come from one setting, not
    // half from an old and half from a new one.
    QMutexLocker lock(&timeouts_mutex);
    return timeouts_in_force;
}

}  // namespace

void set_request_timeouts_for_tests(const RequestTimeouts& timeouts)
{
    QMutexLocker lock(&timeouts_mutex);
    timeouts_in_force = timeouts;
}

HttpRequest api_request(const QByteArray& method, const QString& path)
{
    const RequestTimeouts timeouts = current_timeouts();
    HttpRequest request;
    request.method = method;
    request.url = BASE_API_URL() + path;
    request.connect_timeout_ms = timeouts.connect_ms;
    request.stall_timeout_ms = timeouts.stall_ms;
    request.total_timeout_ms = timeouts.total_ms;
    return request;
}

void add_header(HttpRequest& request, const QByteArray& name, const QByteArray& value)
{
    request.headers.append(qMakePair(name, value));
}

// libcurl sends no header that is given without a value, not even its own default.
void suppress_header(HttpRequest& request, const QByteArray& name)
{
    add_header(request, name, QByteArray());
}

void add_bearer(HttpRequest& request, const QString& token)
{
    add_header(request, "Accept", "application/json");
    add_header(request, "Authorization", "Bearer " + token.toUtf8());
}

void set_json_body(HttpRequest& request, const QJsonObject& body)
{
    // add_header only appends, so without this an earlier Content-Type, even a suppressed one,
    // would stay beside the new one.
    request.headers.removeIf([](const auto& header) { return header.first == "Content-Type"; });
    add_header(request, "Content-Type", "application/json");
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString access_token()
{
    return config().get(key::AUTH_TOKEN);
}

ParsedAnswer parse_answer(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body ends here too, since it is no JSON document.
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("The answer is not JSON: ") + error.errorString()};
    // A list such as [1] parses without error but has no members to read.
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("The answer is not a JSON object.")};
    return {document.object(), {}};
}

}  // namespace corvantis
