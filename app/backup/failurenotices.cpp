/*
 * Turns the end of a backup pass, a stuck backup and the age of the last backup into tray notices,
 * or into nothing when the person has heard already. pass_ended() and backup_stuck() go through
 * raise(), which lets a cause through once until a pass that backs up removes it from told_.
 * overdue() goes round raise() and limits itself by time. The two paths keep each other quiet
 * about a service out of reach through overdue_told_at_ and unreachable_told_since_overdue_.
 * overdue() words its reason from the last pass reported, so a pass that has ended should be
 * reported before it is asked.
 */
#include "backup/failurenotices.h"

#include "backup/backupage.h"
#include "core/translator.h"

#include <algorithm>
#include <utility>

namespace corvantis {
namespace {

// A notice has room for a few names; the current status lists them all.
constexpr qsizetype FOLDERS_NAMED = 3;

// Five folders a to e give "a; b; c; …", while exactly three are listed without the ellipsis.
QString folder_list(const QStringList& folders)
{
    QString named = folders.mid(0, FOLDERS_NAMED).join(QStringLiteral("; "));
    if (folders.size() > FOLDERS_NAMED)
        named += QStringLiteral("; …");
    return named;
}

FailureNotice notice_for(FailureNotice::Cause cause, const QStringList& missing_folders)
{
    switch (cause) {
    case FailureNotice::Cause::BackupFailed:
        return {
            cause, translate(QStringLiteral("MainWindow"), QStringLiteral("Backup failed")),
            translate(
                QStringLiteral("MainWindow"),
                QStringLiteral(
                    "Corvantis could not complete your backup. It tries again every hour; open the control panel for details."))};
    case FailureNotice::Cause::QuotaExhausted:
        return {cause, translate(QStringLiteral("MainWindow"), QStringLiteral("Backup storage is full")),
                translate(QStringLiteral("MainWindow"),
                          QStringLiteral(
                              "New and changed files are not backed up until there is free space in your storage."))};
    case FailureNotice::Cause::ServiceUnreachable:
        return {cause, translate(QStringLiteral("MainWindow"), QStringLiteral("Backups are not running")),
                translate(
                    QStringLiteral("MainWindow"),
                    QStringLiteral(
                        "Corvantis has not reached its service for more than a day. Check your internet connection."))};
    case FailureNotice::Cause::FoldersMissing:
        return {cause, translate(QStringLiteral("MainWindow"), QStringLiteral("Folders not found")),
                translate(QStringLiteral("MainWindow"),
                          QStringLiteral(
                              "These folders you chose to back up were not found and are not backed up: %{folders}"),
                          {{QStringLiteral("folders"), folder_list(missing_folders)}})};
    // Overdue does not come through here, since overdue() words its own notice; it is listed only
    // so that the switch names every cause.
    case FailureNotice::Cause::BackupStuck:
    case FailureNotice::Cause::Overdue:
        break;
    }
    return {
        cause, translate(QStringLiteral("MainWindow"), QStringLiteral("Backup stuck")),
        translate(
            QStringLiteral("MainWindow"),
            QStringLiteral(
                "A backup made no progress for 8 hours while the computer was awake and was stopped. Corvantis tries again in an hour."))};
}

// The first match wins. What holds backups back now goes before how the last pass ended, so a
// paused program says so even if that pass failed too. The last text is reached by elimination:
// nothing holds backups back and no failure is on record.
QString overdue_reason(const HeldBack& held, std::optional<BackupThread::Outcome> last_failure)
{
    if (held.paused)
        return translate(QStringLiteral("MainWindow"), QStringLiteral("Backups are paused."));
    if (held.manual)
        return translate(QStringLiteral("MainWindow"), QStringLiteral("Backups are set to Manual."));
    if (held.deferral == Deferral::UnmeteredConnection)
        return translate(QStringLiteral("MainWindow"),
                         QStringLiteral("Backups are waiting for an unmetered connection."));
    if (held.deferral == Deferral::MainsPower)
        return translate(QStringLiteral("MainWindow"), QStringLiteral("Backups are waiting for mains power."));
    if (last_failure == BackupThread::Outcome::ServiceUnreachable)
        return translate(QStringLiteral("MainWindow"),
                         QStringLiteral("Corvantis cannot reach its service. Check your internet connection."));
    if (last_failure)
        return translate(QStringLiteral("MainWindow"), QStringLiteral("The last backups failed."));
    return translate(QStringLiteral("MainWindow"),
                     QStringLiteral("The computer was off or asleep when backups were due."));
}

}  // namespace

std::optional<FailureNotice> FailureNotices::overdue(const std::optional<QDateTime>& last_backup, const QDateTime& now,
                                                     const HeldBack& held)
{
    const std::optional<int> days = overdue_days(last_backup, now);
    if (!days)
        return std::nullopt;
    // A clock set back makes the difference negative, which also keeps the notice away until `now`
    // has caught up.
    if (overdue_told_at_ && overdue_told_at_->secsTo(now) < OVERDUE_NOTICE_SECONDS)
        return std::nullopt;
    // Set before the check below, so a notice swallowed there still uses up its day: the next can
    // come 24 hours from now. From here on pass_ended() also leaves a service out of reach to the
    // overdue notices.
    overdue_told_at_ = now;
    // The notice of a service out of reach has told this cause since the last overdue notice.
    if (std::exchange(unreachable_told_since_overdue_, false))
        return std::nullopt;
    return FailureNotice{FailureNotice::Cause::Overdue,
                         translate(QStringLiteral("MainWindow"), QStringLiteral("No backup for %{days} days"),
                                   {{QStringLiteral("days"), *days}}),
                         overdue_reason(held, last_failure_) + QLatin1Char(' ')
                             + translate(QStringLiteral("MainWindow"), QStringLiteral("Click here to back up now."))};
}

std::optional<QDateTime> FailureNotices::next_overdue(const std::optional<QDateTime>& last_backup) const
{
    if (!last_backup)
        return std::nullopt;
    // overdue_days() counts a backup overdue once more than the days have passed.
    const QDateTime overdue = last_backup->addSecs(qint64(OVERDUE_DAYS) * 24 * 3600 + 1);
    if (!overdue_told_at_)
        return overdue;
    // overdue() needs both conditions, so the later moment counts: overdue since Monday 10:00 and
    // last told on Tuesday 12:00 gives Wednesday 12:00.
    return std::max(overdue, overdue_told_at_->addSecs(OVERDUE_NOTICE_SECONDS));
}

std::optional<FailureNotice> FailureNotices::pass_ended(BackupThread::Outcome outcome,
                                                        std::chrono::milliseconds awake_now,
                                                        const QStringList& missing_folders)
{
    // A pass with missing folders stored the rest, so it ends an overdue spell and clears the last
    // failure just as a full success does.
    const bool backed_up
        = outcome == BackupThread::Outcome::Succeeded || outcome == BackupThread::Outcome::FoldersMissing;
    if (backed_up) {
        last_failure_.reset();
        overdue_told_at_.reset();
        unreachable_told_since_overdue_ = false;
    } else {
        // Kept for overdue_reason(), which names a service out of reach apart from the other
        // failures.
        last_failure_ = outcome;
    }
    switch (outcome) {
    case BackupThread::Outcome::Succeeded:
        // Every cause may be told afresh after this, a stuck backup included.
        told_.clear();
        unreachable_since_.reset();
        return std::nullopt;
    case BackupThread::Outcome::ServiceUnreachable: {
        // Only the first unreachable pass of a row sets the start. With passes at 10, 11 and so on
        // up to 34 hours awake, the one at 34 is the first to be told, as 24 hours is no longer
        // below the limit.
        if (!unreachable_since_)
            unreachable_since_ = awake_now;
        // The overdue notices already name this cause, once a day.
        if (awake_now - *unreachable_since_ < UNREACHABLE_NOTICE_AWAKE || overdue_told_at_)
            return std::nullopt;
        std::optional<FailureNotice> notice = raise(FailureNotice::Cause::ServiceUnreachable);
        // Set only when the notice really goes out. Repeats get nothing from raise() and leave the
        // flag alone, so it swallows one overdue notice and not the one a day later.
        if (notice)
            unreachable_told_since_overdue_ = true;
        return notice;
    }
    case BackupThread::Outcome::FoldersMissing:
        // The missing folders stay marked as told, or each pass would announce them again; the
        // other causes are over and may be told anew.
        told_.removeIf([](FailureNotice::Cause told) { return told != FailureNotice::Cause::FoldersMissing; });
        unreachable_since_.reset();
        return raise(FailureNotice::Cause::FoldersMissing, missing_folders);
    case BackupThread::Outcome::QuotaExhausted:
        // Any outcome but ServiceUnreachable breaks the row, so the 24 hours must pass without
        // one. told_ stays as it is, since nothing was backed up.
        unreachable_since_.reset();
        return raise(FailureNotice::Cause::QuotaExhausted);
    case BackupThread::Outcome::Failed:
        break;
    }
    unreachable_since_.reset();
    return raise(FailureNotice::Cause::BackupFailed);
}

// Leaves last_failure_ and unreachable_since_ alone: only the end of a pass changes those.
std::optional<FailureNotice> FailureNotices::backup_stuck()
{
    return raise(FailureNotice::Cause::BackupStuck);
}

// Marks the cause as told when it hands out the notice, so a caller that drops the result loses it
// until told_ is cleared. Only the cause is compared: a different list of missing folders does not
// bring a second notice.
std::optional<FailureNotice> FailureNotices::raise(FailureNotice::Cause cause, const QStringList& missing_folders)
{
    if (told_.contains(cause))
        return std::nullopt;
    told_.append(cause);
    return notice_for(cause, missing_folders);
}

}  // namespace corvantis
