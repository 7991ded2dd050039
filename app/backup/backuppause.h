#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace corvantis {

// Pausing the scheduled backups for a while from the tray. The end of a pause is kept in the
// configuration, so a pause survives a restart, and it ends by itself: once its moment has passed
// it is simply no longer there. While it lasts the backup cycle skips its passes as on the manual
// schedule; a backup the person starts still runs. Any thread; the clock is the program's clock
// (core/clock.h).

enum class PauseLength { OneHour, FourHours, UntilTomorrow };

// When a pause of that length begun at `now` ends; "until tomorrow" ends at the next local midnight.
QDateTime pause_end(PauseLength length, const QDateTime& now);

// The end of the pause in force, or nothing when backups are not paused (also when the stored
// moment has passed or cannot be read).
std::optional<QDateTime> backups_paused_until();

// Stores the pause; false when the configuration refused the save.
bool pause_backups(const QDateTime& until);
bool resume_backups();

// "Paused until 10:00 AM" in the chosen language: the time alone for a moment later today, with
// the day's name otherwise.
QString paused_until_text(const QDateTime& until, const QDateTime& now, const QLocale& locale);

}  // namespace corvantis
