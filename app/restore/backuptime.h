#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace corvantis {

// How the backup list shows a snapshot's time: its first 19 characters (date and time of day) as
// the wall-clock time they state, without a time-zone conversion, written as the program writes
// every moment (core/timetext.h), with seconds: "Dec 15 2026, 8:07:09 PM". A time that cannot be
// read is shown as it is.
QString backup_time_text(const QString& time, const QLocale& locale);

// The moment a snapshot's time names, to the next whole second after it (the engine writes nine
// decimals, which the date parser does not take); invalid for a time that cannot be read.
QDateTime backup_moment(const QString& time);

}  // namespace corvantis
