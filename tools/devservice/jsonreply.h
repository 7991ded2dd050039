#pragma once

#include <QJsonObject>
#include <QString>

#include <httplib.h>

#include <optional>

namespace corvantis::devservice {

void reply_json(httplib::Response& response, int status, const QJsonObject& body);
// {"message": text}
void reply_message(httplib::Response& response, int status, const QString& message);
// {"message": text, "errors": {field: [text]}}, the form of a refused field.
void reply_field_error(httplib::Response& response, int status, const QString& field, const QString& message);

// The request body as a JSON object; an empty body counts as an empty object.
std::optional<QJsonObject> request_object(const httplib::Request& request);
// The decimal number captured by the route pattern's group `index`.
std::optional<qint64> path_number(const httplib::Request& request, int index);

}  // namespace corvantis::devservice
