/*
 * Turns one parsed engine record into progress text; percent_done is a fraction, so 0.5 gives
 * "50.00", and a missing value counts as 0.
 */
#include "restore/restoreprogress.h"

namespace corvantis {

std::optional<QString> restore_progress_text(const QJsonObject& record)
{
    const QString type = record.value(QStringLiteral("message_type")).toString();
    if (type == QLatin1String("status"))
        return QString::number(record.value(QStringLiteral("percent_done")).toDouble() * 100, 'f', 2);
    if (type == QLatin1String("summary"))
        return QStringLiteral("100.00");
    return std::nullopt;
}

}  // namespace corvantis
