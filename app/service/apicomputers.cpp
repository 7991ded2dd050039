/*
 * Reads, updates and maintains the account's computer records, reads its space usage and passes
 * backup history from one computer to another. Calls that need an answer object go through
 * fetch_answer(), except get_computer(), which handles its own response because its caller needs
 * the status and the connection error. Records from the service pass through usable_record()
 * before they are handed out. Requests carry the current access token, apart from
 * inherit_computer(), which uses user name and password.
 */
#include "service/api.h"

#include "core/config.h"
#include "core/jsonobjects.h"
#include "core/logger.h"
#include "service/apirequest.h"
#include "service/redaction.h"

namespace corvantis {
namespace {

const QString FETCH_FAILED = QStringLiteral("Computers fetch failed.");
const QString FETCH_CONNECTION_ERROR = QStringLiteral("Computers fetch connection error.");

// The prefix must end with a slash: "/backups/" and 42 give "/backups/42".
QString computer_path(const QString& prefix, qint64 computer_id)
{
    return prefix + QString::number(computer_id);
}

// The shape that get_computers, get_space_usage and run_maintenance share: the answer object of a
// 200, or nothing after the log line that says why.
std::optional<QJsonObject> fetch_answer(const HttpRequest& request)
{
    Logger& log = get_logger();
    const HttpResponse response = send_request(request);
    if (!response.answered) {
        log.error(FETCH_CONNECTION_ERROR);
        return std::nullopt;
    }
    // A status other than 200 and a body without a JSON object both end as nothing, with the same
    // log line. Whether the object holds the expected fields is left to the callers, which log
    // FETCH_FAILED again for that.
    const std::optional<QJsonObject> answer
        = response.status == 200 ? parse_answer(response.body).object : std::nullopt;
    if (!answer)
        log.error(FETCH_FAILED);
    return answer;
}

// The token is read anew for each request, so a changed token takes effect with the next call.
HttpRequest authorised_request(const QByteArray& method, const QString& path)
{
    HttpRequest request = api_request(method, path);
    add_bearer(request, access_token());
    return request;
}

// A record the client cannot use is as good as none: the log says which and why.
std::optional<ComputerRecord> usable_record(const QJsonObject& answer)
{
    RecordReading reading = read_computer_record(answer);
    // Both placeholders are filled in one arg() call, so a percent sign in the first text is not
    // taken for a placeholder of the second.
    if (!reading.record)
        get_logger().error(QStringLiteral("The service's record of computer %1 cannot be used: %2.")
                               .arg(answer.value(QStringLiteral("id")).toVariant().toString(), reading.refusal));
    // The explicit move is needed because a member of a local object would otherwise be copied on
    // return.
    return std::move(reading.record);
}

}  // namespace

// The answer's body is not looked at; the status alone decides.
bool update_computer(qint64 computer_id, const QJsonObject& fields)
{
    Logger& log = get_logger();
    HttpRequest request = authorised_request("PUT", computer_path(QStringLiteral("/backups/update/"), computer_id));
    set_json_body(request, fields);
    const HttpResponse response = send_request(request);
    if (!response.answered) {
        log.error(QStringLiteral("Computer update connection error."));
        return false;
    }
    return response.status == 200;
}

ComputerFetch get_computer(qint64 computer_id)
{
    Logger& log = get_logger();
    log.info(QStringLiteral("Inside get_computer: ") + QString::number(computer_id));
    // Kept in a variable, rather than using authorised_request(), because the same token must be
    // masked in the error text below.
    const QString token = access_token();
    HttpRequest request = api_request("GET", computer_path(QStringLiteral("/backups/"), computer_id));
    add_bearer(request, token);
    const HttpResponse response = send_request(request);
    // Status 0 together with the flag keeps computer_lost() false, so a network failure does not
    // look like a lost record.
    if (!response.answered)
        return {std::nullopt, 0, true, response.transport_error};

    const int status = static_cast<int>(response.status);
    log.info(QStringLiteral("Inside get_computer, response: HTTP ") + QString::number(status));
    if (status != 200) {
        log.error(QString::number(status) + QStringLiteral(": ") + redact_text(response.body, {token}));
        log.error(QStringLiteral("Computer fetch failed."));
        // The status is passed on as it came: 404 makes computer_lost() true, while 403 or 500
        // does not.
        return {std::nullopt, status, false, {}};
    }
    const ParsedAnswer parsed = parse_answer(response.body);
    // From here on the status is 200, so an unreadable answer or an unusable record gives no
    // record but does not count as a lost computer either.
    if (!parsed.object) {
        log.error(parsed.error);
        return {std::nullopt, status, false, {}};
    }
    const QJsonValue record = parsed.object->value(QStringLiteral("backup"));
    if (!record.isObject()) {
        log.error(QStringLiteral("The answer has no computer record."));
        return {std::nullopt, status, false, {}};
    }
    return {usable_record(record.toObject()), status, false, {}};
}

// Nothing means that the call failed. A list can still be shorter than the answer, or empty, when
// records were unusable: of two records with one unusable, one is returned.
std::optional<QList<ComputerRecord>> get_computers()
{
    get_logger().info(QStringLiteral("Inside get_computers"));
    const std::optional<QJsonObject> answer
        = fetch_answer(authorised_request("GET", QStringLiteral("/backups/get_my")));
    if (!answer)
        return std::nullopt;
    const std::optional<QList<QJsonObject>> answered = json_objects(answer->value(QStringLiteral("backups")));
    if (!answered) {
        get_logger().error(FETCH_FAILED);
        return std::nullopt;
    }
    QList<ComputerRecord> records;
    for (const QJsonObject& record : *answered) {
        if (std::optional<ComputerRecord> usable = usable_record(record))
            records.append(std::move(*usable));
    }
    return records;
}

std::optional<QJsonObject> get_space_usage()
{
    get_logger().info(QStringLiteral("Inside get_space_usage"));
    const std::optional<QJsonObject> answer
        = fetch_answer(authorised_request("GET", QStringLiteral("/user/space-usage")));
    if (!answer)
        return std::nullopt;
    // isDouble() holds for any JSON number, whole ones included, but not for a number sent as a
    // string. Both fields must pass; the answer is then returned whole.
    if (!answer->value(QStringLiteral("available")).isDouble() || !answer->value(QStringLiteral("used")).isDouble()) {
        get_logger().error(FETCH_FAILED);
        return std::nullopt;
    }
    return answer;
}

// False covers both a failed call and an answer that does not report maintenance; only the log
// tells them apart.
bool run_maintenance()
{
    get_logger().info(QStringLiteral("Inside run_maintenance"));
    const std::optional<qint64> computer_id = config().computer_id();
    // Without an id of its own this computer has no repository to maintain.
    if (!computer_id) {
        get_logger().error(FETCH_FAILED);
        return false;
    }
    HttpRequest request
        = authorised_request("POST", computer_path(QStringLiteral("/backups/maintenance/"), *computer_id));
    // This POST has no body, so it announces no content type.
    suppress_header(request, "Content-Type");
    const std::optional<QJsonObject> answer = fetch_answer(request);
    if (!answer)
        return false;
    const QJsonValue record = answer->value(QStringLiteral("backup"));
    if (!record.isObject()) {
        get_logger().error(FETCH_FAILED);
        return false;
    }
    // A missing "maintenance" field, or one that is not a boolean, counts as false.
    return record.toObject().value(QStringLiteral("maintenance")).toBool(false);
}

// The order of the ids matters: from 3 to 7 gives "/inherit/3/7", and computer 7 receives the
// history of computer 3. Success is judged by the status 200 alone.
bool inherit_computer(const QString& username, const QString& password, qint64 from_computer_id, qint64 to_computer_id)
{
    Logger& log = get_logger();
    HttpRequest request = api_request("POST",
                                      QStringLiteral("/inherit/") + QString::number(from_computer_id) + QLatin1Char('/')
                                          + QString::number(to_computer_id));
    request.basic_user = username;
    request.basic_password = password;
    suppress_header(request, "Accept");
    suppress_header(request, "Content-Type");
    const HttpResponse response = send_request(request);
    if (!response.answered)
        return false;
    if (response.status != 200) {
        log.error(QStringLiteral("Computer inherit failed."));
        return false;
    }
    return true;
}

}  // namespace corvantis
