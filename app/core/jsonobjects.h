#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace corvantis {

// The objects of a JSON array, in order; nothing when the value is no array or holds anything but
// objects, so that a caller never works on half an answer. Pure functions; any thread.
std::optional<QList<QJsonObject>> json_objects(const QJsonValue& array);
// The same for a whole document, such as an engine's listing; nothing when it is not JSON.
std::optional<QList<QJsonObject>> json_objects(const QByteArray& document);

}  // namespace corvantis
