/*
 * Dates the last backup by its status file's modification time and counts the whole days it is
 * overdue.
 */
#include "backup/backupage.h"

#include "core/paths.h"

#include <QFileInfo>

namespace corvantis {

std::optional<QDateTime> last_backup_time()
{
    const QFileInfo file(LAST_BACKED_UP_PATH());
    if (!file.exists())
        return std::nullopt;
    return file.lastModified();
}

std::optional<int> overdue_days(const std::optional<QDateTime>& last, const QDateTime& now)
{
    if (!last)
        return std::nullopt;
    const qint64 seconds = last->secsTo(now);
    // Exactly three days is not yet overdue. One second more gives 3, and 4 days 23 hours gives 4,
    // because the division drops the remainder.
    if (seconds <= qint64(OVERDUE_DAYS) * 24 * 3600)
        return std::nullopt;
    return int(seconds / (24 * 3600));
}

}  // namespace corvantis
