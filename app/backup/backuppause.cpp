/*
 * Works out when a pause of the scheduled backups ends, keeps that moment under one configuration
 * key, and reads it back as a pause only while it lies ahead of the program's clock.
 */
#include "backup/backuppause.h"

#include "core/clock.h"
#include "core/config.h"
#include "core/timetext.h"
#include "core/translator.h"

namespace corvantis {

QDateTime pause_end(PauseLength length, const QDateTime& now)
{
    switch (length) {
    case PauseLength::OneHour:
        return now.addSecs(3600);
    case PauseLength::FourHours:
        return now.addSecs(4 * 3600);
    case PauseLength::UntilTomorrow:
        break;
    }
    const QDateTime local = now.toLocalTime();
    return QDateTime(local.date().addDays(1), QTime(0, 0), local.timeSpec());
}

std::optional<QDateTime> backups_paused_until()
{
    const QDateTime until = QDateTime::fromString(config().get(key::PAUSED_UNTIL), Qt::ISODate);
    if (!until.isValid() || until <= current_time())
        return std::nullopt;
    return until;
}

bool pause_backups(const QDateTime& until)
{
    // Stored in UTC, so that a change of time zone does not move the end.
    return config().set(key::PAUSED_UNTIL, until.toUTC().toString(Qt::ISODate));
}

bool resume_backups()
{
    // An emptied key no longer parses as a date, which backups_paused_until() takes as no pause.
    return config().set(key::PAUSED_UNTIL, QString());
}

QString paused_until_text(const QDateTime& until, const QDateTime& now, const QLocale& locale)
{
    const QDateTime local = until.toLocalTime();
    QString moment = time_text(local.time(), locale);
    // Four hours begun at 22:00 end at 02:00 on another local date, so the day's name goes in
    // front.
    if (local.date() != now.toLocalTime().date())
        moment = locale.toString(local.date(), QStringLiteral("ddd")) + QLatin1Char(' ') + moment;
    return translate(QStringLiteral("MainWindow"), QStringLiteral("Paused until %{time}"),
                     {{QStringLiteral("time"), moment}});
}

}  // namespace corvantis
