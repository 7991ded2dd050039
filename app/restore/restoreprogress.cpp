#include "restore/restoreprogress.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace corvantis {

std::optional<QString> restore_progress_text(const QByteArray& line)
{
    const QJsonObject record = QJsonDocument::fromJson(line).object();
    const QString type = record.value(QStringLiteral("message_type")).toString();
    if (type == QLatin1String("status"))
        return QString::number(record.value(QStringLiteral("percent_done")).toDouble() * 100, 'f', 2);
    if (type == QLatin1String("summary"))
        return QStringLiteral("100.00");
    return std::nullopt;
}

bool is_json_line(const QByteArray& line)
{
    return QJsonDocument::fromJson(line).isObject();
}

}  // namespace corvantis
