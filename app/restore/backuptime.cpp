#include "restore/backuptime.h"

#include "core/timetext.h"

#include <QDateTime>

namespace corvantis {

QString backup_time_text(const QString& time, const QLocale& locale)
{
    // Taken as UTC only so that no local daylight-saving gap can make a stated time invalid; the
    // fields are shown as they are.
    const QDateTime stated(QDate::fromString(time.left(10), QStringLiteral("yyyy-MM-dd")),
                           QTime::fromString(time.mid(11, 8), QStringLiteral("HH:mm:ss")), Qt::UTC);
    if (!stated.isValid() || time.mid(10, 1) != QLatin1String("T"))
        return time;
    return date_time_text(stated, locale, TimePrecision::Seconds);
}

}  // namespace corvantis
