#include "backup/maintenanceschedule.h"

#include "backup/backuperrors.h"

namespace corvantis {

bool maintenance_due(const QString& interval_days, const QString& last_request_date, const QDate& today)
{
    bool is_number = false;
    const int interval = interval_days.trimmed().toInt(&is_number);
    if (!is_number)
        throw CycleError(QStringLiteral("MalformedSetting"),
                         QStringLiteral("maintenance interval_days is not a whole number"));
    const QDate last = QDate::fromString(last_request_date.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!last.isValid())
        throw CycleError(QStringLiteral("MalformedSetting"), QStringLiteral("maintenance date is not a date"));
    return last.addDays(interval) <= today;
}

}  // namespace corvantis
