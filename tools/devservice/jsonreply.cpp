/*
 * Builds the JSON answers of the request handlers and reads their input. Both message forms end in
 * reply_json, which sets status and body together, while the two readers return nullopt for input
 * they cannot use and leave the choice of refusal to the caller.
 */
#include "jsonreply.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvantis::devservice {

void reply_json(httplib::Response& response, int status, const QJsonObject& body)
{
    response.status = status;
    response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void reply_message(httplib::Response& response, int status, const QString& message)
{
    reply_json(response, status, {{QStringLiteral("message"), message}});
}

void reply_field_error(httplib::Response& response, int status, const QString& field, const QString& message)
{
    reply_json(
        response, status,
        {{QStringLiteral("message"), message}, {QStringLiteral("errors"), QJsonObject{{field, QJsonArray{message}}}}});
}

std::optional<QJsonObject> request_object(const httplib::Request& request)
{
    if (request.body.empty())
        return QJsonObject();
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body));
    // Text that does not parse gives a null document, so "{" is refused here just as the array
    // "[1]" is.
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<qint64> path_number(const httplib::Request& request, int index)
{
    // Entry 0 of the matches is the whole path, so the first captured group has index 1.
    if (index >= static_cast<int>(request.matches.size()))
        return std::nullopt;
    bool ok = false;
    const qint64 number = QString::fromStdString(request.matches[index].str()).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

}  // namespace corvantis::devservice
