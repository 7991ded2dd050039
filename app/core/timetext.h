#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace corvantis {

// How the program shows a moment to a person, the same in every window, notice and status: the
// date as "Dec 15 2026" with the month's name in the person's language, then the time of day as
// that language writes it ("9:00 AM", "09:00"), with seconds only where moments minutes apart must
// be told apart (the backup list). The fields are shown as they read: convert to local time first
// where that is meant. Any thread.
enum class TimePrecision { Minutes, Seconds };

QString time_text(const QTime& time, const QLocale& locale, TimePrecision precision = TimePrecision::Minutes);
QString date_time_text(const QDateTime& moment, const QLocale& locale,
                       TimePrecision precision = TimePrecision::Minutes);

}  // namespace corvantis
