#pragma once

#include "backup/backupdeferral.h"
#include "backup/backupthread.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace corvantis {

// One tray notification about backups that are not succeeding.
struct FailureNotice {
    enum class Cause { BackupFailed, QuotaExhausted, ServiceUnreachable, BackupStuck, FoldersMissing, Overdue };
    Cause cause;
    QString title;
    QString message;

    bool operator==(const FailureNotice&) const = default;
};

// What keeps scheduled backups from running now, as far as the program knows.
struct HeldBack {
    bool paused = false;
    bool manual = false;
    std::optional<Deferral> deferral;
};

// Decides when the person hears that backups are not succeeding: once per cause until a backup
// succeeds again. A backup that left out missing included folders counts as a success for every
// other cause, and is told once until a backup finds every folder again. A service out of reach counts only once it has
// been for a day of time awake (core/clock.h), so the routine gaps of a laptop off the network, and the nights it
// sleeps, go untold. The texts are in the language chosen when the notice is raised. GUI thread only; nothing is kept
// across a restart.
//
// A last backup older than OVERDUE_DAYS (panel/backupage.h) is told once a day, whatever the cause,
// with the cause the program knows (paused, the manual schedule, waiting for the conditions, a
// service out of reach, failing passes, else a computer that was off or asleep when backups were
// due), and offers to back up now. A backup that succeeds ends it. One cause is told by one notice:
// once an overdue notice has been told, it names a service out of reach and that cause's own notice
// stays untold; an overdue notice due right after that notice waits a day.
class FailureNotices {
public:
    // The notice a pass that ended at `awake_now` (core/clock.h's awake_time()) calls for, if any;
    // one for missing folders names the first few of them.
    std::optional<FailureNotice> pass_ended(BackupThread::Outcome outcome, std::chrono::milliseconds awake_now,
                                            const QStringList& missing_folders = {});
    // The notice for a backup that made no progress for hours and was restarted, if any.
    std::optional<FailureNotice> backup_stuck();
    // The notice for a last backup at `last_backup` that is overdue at `now`, at most once a day.
    std::optional<FailureNotice> overdue(const std::optional<QDateTime>& last_backup, const QDateTime& now,
                                         const HeldBack& held);
    // The first moment at which overdue() may raise a notice for this last backup: when it becomes
    // overdue, or a day after the last notice; nothing without a last backup.
    std::optional<QDateTime> next_overdue(const std::optional<QDateTime>& last_backup) const;

private:
    std::optional<FailureNotice> raise(FailureNotice::Cause cause, const QStringList& missing_folders = {});

    QList<FailureNotice::Cause> told_;
    // On the clock of time awake.
    std::optional<std::chrono::milliseconds> unreachable_since_;
    std::optional<QDateTime> overdue_told_at_;
    // How the last pass that backed nothing up ended; nothing once one backs up.
    std::optional<BackupThread::Outcome> last_failure_;
    bool unreachable_told_since_overdue_ = false;
};

// The most often the overdue notice comes.
constexpr qint64 OVERDUE_NOTICE_SECONDS = 24 * 3600;

// How long the service may be out of reach, in time awake, before the person is told.
constexpr std::chrono::hours UNREACHABLE_NOTICE_AWAKE{24};

}  // namespace corvantis
