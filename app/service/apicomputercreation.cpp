/*
 * Registers this computer with the service and turns the answer into a record or a message saying
 * why there is none. create_new_computer() sends the body made by creation_body(), and sends it a
 * second time under a longer name if the service reports the first as taken. Whichever answer came
 * last must have status 201 before created_record() reads it. Answer text is masked before it is
 * logged or returned, because it may repeat the password or the token.
 */
#include "service/api.h"

#include "core/constants.h"
#include "core/logger.h"
#include "service/apirequest.h"
#include "service/redaction.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace corvantis {
namespace {

const QString CONNECTION_ERROR = QStringLiteral("Computer creation connection error.");
const QString CREATION_FAILED = QStringLiteral("Computer creation failed.");
const QString UNEXPECTED_ANSWER = QStringLiteral("Computer creation global exception worked");
// Searched for word for word in the answer of a 400; if the service worded it differently, the
// second attempt would not happen.
const QString UUID_TAKEN = QStringLiteral("The uuid has already been taken.");

constexpr int NAME_SUFFIX_LENGTH = 10;

QString random_name_suffix()
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString suffix;
    // bounded() leaves out its upper limit, so with 62 characters the index runs from 0 to 61 and
    // stays inside the alphabet.
    for (int i = 0; i < NAME_SUFFIX_LENGTH; ++i)
        suffix.append(alphabet.at(QRandomGenerator::global()->bounded(alphabet.size())));
    return suffix;
}

// The storage account is the user name in lower case, whatever case the user typed it in; the
// display name keeps its case.
QJsonObject creation_body(const QString& account, const QString& password, const QString& name,
                          const QString& operating_system)
{
    // The uuid joins account and name: account "office" and name "Laptop" give "office/Laptop". A
    // new name therefore gives a new uuid too.
    return {{QStringLiteral("name"), name},
            {QStringLiteral("uuid"), account + QLatin1Char('/') + name},
            {QStringLiteral("operating_system"), operating_system},
            {QStringLiteral("client_version"), VERSION},
            {QStringLiteral("restic_username"), account},
            {QStringLiteral("restic_password"), password}};
}

ComputerCreation connection_failure()
{
    get_logger().error(CONNECTION_ERROR);
    return {std::nullopt, CONNECTION_ERROR};
}

// Expects the answer of a 201. The record must be an object under "backup" and must also pass
// read_computer_record(); otherwise the message carries the reason and the record stays empty.
ComputerCreation created_record(const HttpResponse& response)
{
    const std::optional<QJsonObject> answer = parse_answer(response.body).object;
    const QJsonValue record = answer ? answer->value(QStringLiteral("backup")) : QJsonValue();
    if (!record.isObject()) {
        get_logger().error(UNEXPECTED_ANSWER);
        return {std::nullopt, UNEXPECTED_ANSWER};
    }
    RecordReading reading = read_computer_record(record.toObject());
    if (!reading.record) {
        const QString unusable = QStringLiteral("The new computer's record cannot be used: ") + reading.refusal;
        get_logger().error(unusable);
        return {std::nullopt, unusable};
    }
    return {std::move(reading.record), QStringLiteral("ok")};
}

}  // namespace

ComputerCreation create_new_computer(const QString& username, const QString& password, const QString& name,
                                     const QString& operating_system)
{
    Logger& log = get_logger();
    log.info(QStringLiteral("Inside create new computer"));
    log.info(QStringLiteral("Name: ") + name + QStringLiteral("; OS: ") + operating_system);

    const QString account = username.toLower();
    const QString token = access_token();
    // Both values are masked wherever this function logs or returns the service's answer.
    const QStringList secrets{password, token};
    HttpRequest request = api_request("POST", QStringLiteral("/backups/create"));
    add_bearer(request, token);
    set_json_body(request, creation_body(account, password, name, operating_system));

    HttpResponse response = send_request(request);
    if (!response.answered)
        return connection_failure();
    const QString answer_text = redact_text(response.body, secrets);
    log.info(QString::number(response.status) + QStringLiteral(": ") + answer_text);

    // The raw body is searched, not answer_text, so that masking cannot change the sentence looked
    // for.
    if (response.status == 400 && QString::fromUtf8(response.body).contains(UUID_TAKEN)) {
        // The body is built anew so that name and uuid carry the same suffix. The request keeps
        // its address and token, and only the body is set again.
        const QJsonObject body = creation_body(account, password, name + random_name_suffix(), operating_system);
        set_json_body(request, body);
        log.info(request.url);
        log.info(redact_headers(request.headers));
        log.info(QString::fromUtf8(QJsonDocument(redact_json(body)).toJson(QJsonDocument::Compact)));
        // Replaces the first response, so the checks below judge the second attempt. If that name
        // is taken too, its 400 ends as a failure; there is no loop.
        response = send_request(request);
        if (!response.answered)
            return connection_failure();
    }
    // Only 201 counts as created; even a 200 is a failure here.
    if (response.status != 201) {
        log.error(CREATION_FAILED);
        // Masked afresh, since answer_text still holds the first answer when a second attempt was
        // made.
        return {std::nullopt, redact_text(response.body, secrets)};
    }
    return created_record(response);
}

}  // namespace corvantis
