#include "restore/backuptime.h"

#include "core/timetext.h"

#include <QDateTime>
#include <QRegularExpression>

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

QDateTime backup_moment(const QString& time)
{
    static const QRegularExpression fraction(QStringLiteral("\\.\\d+"));
    QString whole = time;
    const bool had_fraction = whole.contains(fraction);
    whole.remove(fraction);
    const QDateTime moment = QDateTime::fromString(whole, Qt::ISODate);
    return had_fraction && moment.isValid() ? moment.addSecs(1) : moment;
}

}  // namespace corvantis
