/*
 * Sends single requests to the local test service and hands back the status and body. The two
 * public call functions differ only in how they sign in, and both go through send(), which builds
 * the request. login() and create_computer() are built on the bearer form and pick one part out of
 * the JSON answer. A login token can be passed on to create_computer().
 */
#include "servicecalls.h"

#include "net/httpclient.h"

#include <QJsonDocument>

namespace corvantis::test {
namespace {

ServiceAnswer send(const DevService& service, const QByteArray& method, const QString& path,
                   const QByteArray& authorization, const Credentials& basic, const QJsonObject& body)
{
    HttpRequest request;
    request.method = method;
    request.url = service.base_url() + QStringLiteral("/api/v1") + path;
    using Header = QPair<QByteArray, QByteArray>;
    request.headers.append(Header("Accept", "application/json"));
    // Calls with basic credentials pass no authorization text, and the header is then left out
    // rather than sent empty.
    if (!authorization.isEmpty())
        request.headers.append(Header("Authorization", authorization));
    // A GET never carries a body, even if the caller passes one. For other methods an empty object
    // is sent as no bytes at all, not as "{}".
    if (method != "GET") {
        request.headers.append(Header("Content-Type", "application/json"));
        request.body = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    request.basic_user = basic.username;
    request.basic_password = basic.password;
    const HttpResponse response = send_request(request);
    // Status 0 means that no answer came, which keeps it apart from real HTTP codes.
    return {response.answered ? response.status : 0, response.body};
}

}  // namespace

// A body that isn't a JSON object gives an empty object, so lookups in it yield empty values
// instead of failing.
QJsonObject ServiceAnswer::json() const
{
    return QJsonDocument::fromJson(body).object();
}

ServiceAnswer call_with_bearer(const DevService& service, const QByteArray& method, const QString& path,
                               const QString& token, const QJsonObject& body)
{
    return send(service, method, path, "Bearer " + token.toUtf8(), {}, body);
}

ServiceAnswer call_with_basic(const DevService& service, const QByteArray& method, const QString& path,
                              const Credentials& credentials, const QJsonObject& body)
{
    return send(service, method, path, {}, credentials, body);
}

QString login(const DevService& service, const QString& username, const QString& password)
{
    // The caller has no token of their own yet, so the login itself is signed with the service's
    // auth_token().
    const ServiceAnswer answer = call_with_bearer(service, "POST", QStringLiteral("/auth/login"), service.auth_token(),
                                                  {{QStringLiteral("username"), username},
                                                   {QStringLiteral("password"), password},
                                                   {QStringLiteral("token_name"), QStringLiteral("restic_testhost")}});
    if (answer.status != 200)
        return {};
    // If a level is missing, toObject() and toString() give empty values, so the result is an
    // empty text as for a refused login.
    return answer.json().value(QStringLiteral("user")).toObject().value(QStringLiteral("access_token")).toString();
}

QJsonObject create_computer(const DevService& service, const QString& token, const DevServiceAccount& account,
                            const QString& name)
{
    // The storage name is the username in lower case and also starts the uuid: "Ann" with a
    // computer "laptop" gives "ann/laptop".
    const QString storage_name = account.username.toLower();
    const ServiceAnswer answer = call_with_bearer(service, "POST", QStringLiteral("/backups/create"), token,
                                                  {{QStringLiteral("name"), name},
                                                   {QStringLiteral("uuid"), storage_name + QLatin1Char('/') + name},
                                                   {QStringLiteral("operating_system"), QStringLiteral("Linux")},
                                                   {QStringLiteral("client_version"), QStringLiteral("1.5.1")},
                                                   {QStringLiteral("restic_username"), storage_name},
                                                   {QStringLiteral("restic_password"), account.password}});
    // Creation must answer 201; another status, even 200, gives an empty object.
    if (answer.status != 201)
        return {};
    return answer.json().value(QStringLiteral("backup")).toObject();
}

}  // namespace corvantis::test
