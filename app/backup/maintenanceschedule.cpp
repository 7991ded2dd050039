/*
 * Decides by whole calendar days whether maintenance is due, and throws on an unreadable setting
 * rather than answer either way.
 */
#include "backup/maintenanceschedule.h"

#include "backup/backuperrors.h"

namespace corvantis {

bool maintenance_due(std::optional<int> interval_days, const QString& last_request_date, const QDate& today)
{
    if (!interval_days)
        throw CycleError(QStringLiteral("MalformedSetting"),
                         QStringLiteral("maintenance interval_days is not a whole number of days"));
    const QDate last = QDate::fromString(last_request_date.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!last.isValid())
        throw CycleError(QStringLiteral("MalformedSetting"), QStringLiteral("maintenance date is not a date"));
    // A last request on the 1st with 7 days is due from the 8th on.
    return last.addDays(*interval_days) <= today;
}

}  // namespace corvantis
