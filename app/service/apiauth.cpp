/*
 * Signs the person in and changes the account's password, each with one POST whose answer is
 * checked before it counts as success. attempt_login() authorises with the built-in token and
 * sorts the outcome into a LoginAttempt, which login() reduces to the answer alone.
 * change_password() authorises with user name and password instead and is called once for each of
 * its two steps. Both first ask whether an answer came at all, then look at the status, then at
 * the content.
 */
#include "service/api.h"

#include "core/deployment.h"
#include "core/logger.h"
#include "service/apirequest.h"
#include "service/hostname.h"
#include "service/redaction.h"

#include <QJsonDocument>

namespace corvantis {
namespace {

// A missing "user" or "access_token" needs no test of its own: Qt turns it into an empty object or
// an undefined value, which is not a string. An empty token counts as none.
bool carries_access_token(const QJsonObject& answer)
{
    const QJsonValue token = answer.value(QStringLiteral("user")).toObject().value(QStringLiteral("access_token"));
    return token.isString() && !token.toString().isEmpty();
}

}  // namespace

std::optional<QJsonObject> login(const QString& username, const QString& password)
{
    return attempt_login(username, password).answer;
}

LoginAttempt attempt_login(const QString& username, const QString& password)
{
    Logger& log = get_logger();
    HttpRequest request = api_request("POST", QStringLiteral("/auth/login"));
    add_bearer(request, BASE_AUTH_TOKEN());
    set_json_body(request,
                  {{QStringLiteral("username"), username},
                   {QStringLiteral("password"), password},
                   {QStringLiteral("token_name"), QStringLiteral("restic_") + machine_host_name()}});

    const HttpResponse response = send_request(request);
    if (!response.answered) {
        // The certificate problem gets a log line of its own, and the general connection error
        // follows in both cases.
        if (response.certificate_refused)
            log.error(QStringLiteral("The service could not be reached securely: ") + response.transport_error);
        log.error(QStringLiteral("Login connection error."));
        return {std::nullopt,
                response.certificate_refused ? LoginAttempt::Failure::NotSecure : LoginAttempt::Failure::Unreachable};
    }
    // The body is parsed for status 200 only. Any other status leaves answer empty and ends as
    // Refused, as does a 200 without a usable token.
    const std::optional<QJsonObject> answer
        = response.status == 200 ? parse_answer(response.body).object : std::nullopt;
    if (!answer || !carries_access_token(*answer)) {
        log.error(QStringLiteral("Login failed"));
        return {std::nullopt, LoginAttempt::Failure::Refused};
    }
    // The answer holds the new access token, so it passes through redact_json() before it is
    // logged.
    log.info(QString::fromUtf8(QJsonDocument(redact_json(*answer)).toJson(QJsonDocument::Compact)));
    return {answer, LoginAttempt::Failure::None};
}

std::optional<bool> change_password(const QString& username, const QString& password, const QString& new_password,
                                    bool change_complete)
{
    Logger& log = get_logger();
    HttpRequest request = api_request("POST", QStringLiteral("/auth/change-password"));
    add_header(request, "Accept", "application/json");
    set_json_body(request,
                  {{QStringLiteral("new_password"), new_password}, {QStringLiteral("complete"), change_complete}});
    request.basic_user = username;
    request.basic_password = password;

    const HttpResponse response = send_request(request);
    if (!response.answered) {
        log.error(QStringLiteral("Password change connection error."));
        return std::nullopt;
    }
    if (response.status != 200) {
        log.error(QStringLiteral("Password change failed: ") + QString::number(response.status));
        // A 409 becomes false, in either step; other statuses besides 200 give nothing, so callers
        // must not treat false and nothing alike.
        if (response.status == 409)
            return false;
        return std::nullopt;
    }
    // Only the service's "already under way" may tell the person to wait; an answer that says
    // nothing is no answer.
    const QString confirmation = change_complete ? QStringLiteral("completed") : QStringLiteral("started");
    const ParsedAnswer parsed = parse_answer(response.body);
    // The field looked for depends on the step: when beginning, {"started": true} gives true,
    // while {"completed": true} gives nothing because "started" is absent.
    const QJsonValue confirmed = parsed.object ? parsed.object->value(confirmation) : QJsonValue();
    // Only a real JSON boolean counts. The string "true" or a missing field is logged and gives
    // nothing.
    if (!confirmed.isBool()) {
        QString why
            = QStringLiteral("Password change failed: the answer has no \"") + confirmation + QStringLiteral("\".");
        if (!parsed.error.isEmpty())
            why += QLatin1Char(' ') + parsed.error;
        log.error(why);
        return std::nullopt;
    }
    return confirmed.toBool();
}

}  // namespace corvantis
