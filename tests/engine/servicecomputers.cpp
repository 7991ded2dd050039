/*
 * Starts a local service, signs one account in and registers computers for that account over HTTP.
 * The constructor does the start and the sign-in and leaves either an access token or an error
 * text behind, so error() has to be checked before anything is registered. Registration sends that
 * token and turns the service's answer into a record, which the two lookup methods hand back to
 * the service to see what its storage holds.
 */
#include "servicecomputers.h"

#include "net/httpclient.h"

#include <QJsonDocument>

namespace corvantis::test {
namespace {

// Sends the body as compact JSON with the token as bearer credential; sign-in passes the service's
// own token, registration the account's.
HttpResponse post(const QString& url, const QString& token, const QJsonObject& body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Accept", "application/json"},
                       {"Content-Type", "application/json"},
                       {"Authorization", "Bearer " + token.toUtf8()}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return send_request(request);
}

}  // namespace

ServiceComputers::ServiceComputers()
    : account_(DevService::default_accounts().first())
{
    if (!service_.start()) {
        error_ = service_.error();
        return;
    }
    // Only a started service is applied to the environment, and sign-in needs its base URL.
    service_.apply_to_environment();
    const HttpResponse login
        = post(service_.base_url() + "/api/v1/auth/login", service_.auth_token(),
               {{"username", account_.username}, {"password", account_.password}, {"token_name", "engine tests"}});
    access_token_
        = QJsonDocument::fromJson(login.body).object().value("user").toObject().value("access_token").toString();
    // Missing JSON fields read as an empty string, so a 200 answer without a token also counts as
    // a failed sign-in.
    if (login.status != 200 || access_token_.isEmpty())
        error_ = QStringLiteral("sign-in at the local service failed with status %1").arg(login.status);
}

std::optional<ComputerRecord> ServiceComputers::register_computer(const QString& name)
{
    const QString storage_name = account_.username.toLower();
    const HttpResponse answer = post(service_.base_url() + "/api/v1/backups/create", access_token_,
                                     {{"name", name},
                                      {"uuid", storage_name + '/' + name},
                                      {"operating_system", "Linux-test"},
                                      {"client_version", "1.5.1"},
                                      {"restic_username", storage_name},
                                      {"restic_password", account_.password}});
    // Only 201 counts as registered; a 200 would also give nothing.
    if (answer.status != 201)
        return std::nullopt;
    return read_computer_record(QJsonDocument::fromJson(answer.body).object().value("backup").toObject()).record;
}

QStringList ServiceComputers::repository_objects(const ComputerRecord& computer) const
{
    return service_.repository_objects(computer);
}

QStringList ServiceComputers::locks_of(const ComputerRecord& computer) const
{
    return service_.repository_locks(computer);
}

}  // namespace corvantis::test
