#pragma once

#include "backup/backupdeferral.h"
#include "backup/backupthread.h"

#include <QDateTime>
#include <QList>
#include <QString>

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
// been for a day, so the routine gaps of a laptop off the network go untold. The texts are in the language chosen when
// the notice is raised. GUI thread only; nothing is kept across a restart.
//
// A last backup older than OVERDUE_DAYS (panel/backupage.h) is told once a day, whatever the cause,
// with the cause the program knows (paused, the manual schedule, waiting for the conditions, failing
// passes, else a computer that was off or asleep when backups were due), and offers to back up now.
// A backup that succeeds ends it.
class FailureNotices {
public:
    // The notice a pass that ended at `now` calls for, if any.
    std::optional<FailureNotice> pass_ended(BackupThread::Outcome outcome, const QDateTime& now);
    // The notice for a backup that made no progress for hours and was restarted, if any.
    std::optional<FailureNotice> backup_stuck();
    // The notice for a last backup at `last_backup` that is overdue at `now`, at most once a day.
    std::optional<FailureNotice> overdue(const std::optional<QDateTime>& last_backup, const QDateTime& now,
                                         const HeldBack& held);

private:
    std::optional<FailureNotice> raise(FailureNotice::Cause cause);

    QList<FailureNotice::Cause> told_;
    std::optional<QDateTime> unreachable_since_;
    std::optional<QDateTime> overdue_told_at_;
    bool last_pass_failed_ = false;
};

// The most often the overdue notice comes.
constexpr qint64 OVERDUE_NOTICE_SECONDS = 24 * 3600;

// How long the service may be out of reach before the person is told.
constexpr qint64 UNREACHABLE_NOTICE_SECONDS = 24 * 3600;

}  // namespace corvantis
