/*
 * Turns a JSON array into a list of its objects, all or nothing; the overload for raw bytes parses
 * first and then hands its array to the other. An empty array gives an empty list, which callers
 * can tell from nothing.
 */
#include "core/jsonobjects.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvantis {

std::optional<QList<QJsonObject>> json_objects(const QJsonValue& array)
{
    if (!array.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue& element : array.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

std::optional<QList<QJsonObject>> json_objects(const QByteArray& document)
{
    QJsonParseError error{};
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isArray())
        return std::nullopt;
    // The explicit QJsonValue selects the overload above.
    return json_objects(QJsonValue(parsed.array()));
}

}  // namespace corvantis
