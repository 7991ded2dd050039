#include "core/timetext.h"

namespace corvantis {
namespace {

// The language's short time format with seconds after its minutes, in the language's own
// separator; its long format would add the time zone's name.
QString format_with_seconds(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype minutes = format.indexOf(QLatin1String("mm"));
    if (minutes <= 0)
        return format;
    format.insert(minutes + 2, format.at(minutes - 1) + QStringLiteral("ss"));
    return format;
}

}  // namespace

QString time_text(const QTime& time, const QLocale& locale, TimePrecision precision)
{
    if (precision == TimePrecision::Seconds)
        return locale.toString(time, format_with_seconds(locale));
    return locale.toString(time, QLocale::ShortFormat);
}

QString date_time_text(const QDateTime& moment, const QLocale& locale, TimePrecision precision)
{
    return locale.toString(moment.date(), QStringLiteral("MMM d yyyy")) + QStringLiteral(", ")
        + time_text(moment.time(), locale, precision);
}

}  // namespace corvantis
