#pragma once

#include <QDateTime>

#include <optional>

namespace corvantis {

// How old the last backup is. The last-backed-up status file is written when a backup succeeds
// (and once at the first set-up, so that a computer that never backed up counts from then), so
// the moment it last changed is when backups last worked. Any thread.

// The moment the last-backed-up text was written; nothing while there is no such file.
std::optional<QDateTime> last_backup_time();

// Whole days since `last` once more than OVERDUE_DAYS have passed; nothing before, or without `last`.
std::optional<int> overdue_days(const std::optional<QDateTime>& last, const QDateTime& now);

// A backup older than this is overdue, whatever the cause.
constexpr int OVERDUE_DAYS = 3;

}  // namespace corvantis
