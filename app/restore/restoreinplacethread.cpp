/*
 * Puts a previewed set of backup files back in their places on disk in such a way that a failed
 * run can be undone. The constructor splits the preview's changes into files to write and files to
 * move aside. work() then opens the repository, builds the filter, lets clear_the_way check
 * folders and move files, and runs the engine. Which files count as written is judged from the
 * engine's output, its errors in the log and the sizes on disk together; undo_unfinished relies on
 * that set. Folder checks must come before the first move, and the moves before the engine starts.
 */
#include "restore/restoreinplacethread.h"

#include "core/clock.h"
#include "core/logger.h"
#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"
#include "restore/diskpath.h"
#include "restore/keptaside.h"
#include "restore/restoreprogress.h"
#include "restore/restoreselection.h"
#include "restore/restoretarget.h"
#include "restore/restorethread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace corvantis {
namespace {

// "/a/b" gives "/a", while "/a" and a path without a slash give "/", so climbing with it always
// ends at the root.
QString parent_of(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool exists(const QString& path)
{
    const std::optional<QByteArray> bytes = disk_path(path);
    // lstat looks at a symbolic link itself, so a link whose target is missing still counts as
    // there.
    struct stat status { };
    return bytes && lstat(bytes->constData(), &status) == 0;
}

// Whether `path` is there, and as a file of `size` bytes if it is a file at all.
bool there_whole(const QString& path, qint64 size)
{
    const std::optional<QByteArray> bytes = disk_path(path);
    struct stat status { };
    if (!bytes || lstat(bytes->constData(), &status) != 0)
        return false;
    // The size is compared for regular files only; for a link or a folder being there is enough.
    return !S_ISREG(status.st_mode) || qint64(status.st_size) == size;
}

// What the engine wrote to its error output from `offset` of the log on: the entries it failed
// on (it names them as restored all the same) and its last words.
struct EngineErrors {
    QSet<QString> failed;
    QString last;
};

// The log is shared with earlier runs, so reading starts at the offset taken before this one. A
// log that cannot be opened yields no errors, and the caller then falls back on the exit status.
EngineErrors engine_errors(const QString& log_file, qint64 offset)
{
    EngineErrors errors;
    QFile log(log_file);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return errors;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        const QString type = record.value(QStringLiteral("message_type")).toString();
        if (type == QLatin1String("error")) {
            errors.failed.insert(record.value(QStringLiteral("item")).toString());
            // A later error replaces an earlier message, whereas an exit_error fills it only when
            // nothing came before.
            errors.last = record.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        } else if (type == QLatin1String("exit_error") && errors.last.isEmpty()) {
            // A line that is not a JSON object parses to an empty record and is taken as plain
            // text.
            errors.last = record.value(QStringLiteral("message")).toString().trimmed();
        } else if (record.isEmpty() && !line.isEmpty()) {
            errors.last = QString::fromUtf8(line);
        }
    }
    return errors;
}

// The nearest existing folder above `path` when it cannot be written to; empty when it can.
QString unwritable_folder_above(const QString& path)
{
    // Missing folders are skipped: for /home/u/new/a.txt without "new" on disk, /home/u is tested.
    // A folder whose name has no disk form counts as unwritable.
    QString folder = parent_of(path);
    while (folder != u'/' && !exists(folder))
        folder = parent_of(folder);
    const std::optional<QByteArray> bytes = disk_path(folder);
    return bytes && access(bytes->constData(), W_OK) == 0 ? QString() : folder;
}

}  // namespace

RestoreInPlaceThread::RestoreInPlaceThread(qint64 computer_id, QString snapshot_id, QStringList paths,
                                           std::shared_ptr<const FolderMap> tree, RestorePreview preview,
                                           InPlaceChoice choice)
    : Worker(QStringLiteral("restore in place thread"))
    , computer_id_(computer_id)
    , snapshot_id_(std::move(snapshot_id))
    , paths_(std::move(paths))
    , tree_(std::move(tree))
    , preview_(std::move(preview))
    , choice_(std::move(choice))
{
    // A replaced file lands in both lists, a brought-back file only in to_write_, and a removed
    // one only in to_move_, and that only for an exact copy. A newer file that was not ticked
    // lands in neither.
    for (const PlannedChange& change : preview_.changes()) {
        const bool ticked = change.group != ChangeGroup::NewerOnDisk || choice_.replace_newer.contains(change.path);
        if (change.group == ChangeGroup::Removed) {
            if (choice_.exact_copy)
                to_move_ << change.path;
            continue;
        }
        if (!ticked)
            continue;
        if (change.group == ChangeGroup::NewerOnDisk)
            ++newer_replaced_;
        to_write_ << change;
        if (change.group != ChangeGroup::BroughtBack)
            to_move_ << change.path;
    }
}

void RestoreInPlaceThread::work()
{
    InPlaceOutcome outcome;
    outcome.place
        = restored_place(QStringLiteral("/"), paths_.isEmpty() && tree_ ? tree_->children(u"/") : paths_, tree_.get());
    // Set before the first early return, so a repository that does not open or an unusable filter
    // is reported as not started.
    outcome.end = InPlaceOutcome::End::NotStarted;
    const std::optional<OpenedRepository> opened
        = open_repository_for(*this, computer_id_, QStringLiteral("Restore in place failed."),
                              [this, &outcome] { report(&RestoreInPlaceThread::finished_restore, outcome); });
    if (!opened)
        return;
    const RestoreFilter filter = selection_filter(paths_, tree_.get());
    if (const QString unusable = unusable_filter_reason(filter, paths_); !unusable.isEmpty()) {
        get_logger().error(QStringLiteral("Restore in place not run: ") + unusable);
        report(&RestoreInPlaceThread::finished_restore, outcome);
        return;
    }
    KeptAside kept(to_move_, choice_.exact_copy ? preview_.removed_folders() : QStringList(), current_time());
    if (!clear_the_way(kept, outcome)) {
        report(&RestoreInPlaceThread::finished_restore, outcome);
        return;
    }
    QDir().mkpath(LOGS_PATH());
    const QString log_file = restore_log_path();
    // Must be taken before the engine starts, so that only its own lines are read afterwards. A
    // log that does not exist yet has size 0.
    const qint64 log_offset = QFileInfo(log_file).size();
    const std::unique_ptr<EngineProcess> child
        = run_restore_in_place(opened->repository, snapshot_id_, filter, InPlaceRun::Write, log_file);
    QSet<QString> written;
    while (const std::optional<QByteArray> line = child->read_line()) {
        const QJsonObject record = QJsonDocument::fromJson(line->trimmed()).object();
        if (record.value(QStringLiteral("message_type")).toString() == QLatin1String("verbose_status"))
            written.insert(record.value(QStringLiteral("item")).toString());
        if (const std::optional<QString> progress = restore_progress_text(record))
            report(&RestoreInPlaceThread::restore_progress_update, *progress);
    }
    // An engine that never started gets -1, which leads into the failure branch below like any
    // other nonzero status.
    const int exit_code = child->started() ? child->wait() : -1;
    // Read only after the engine has ended, when its error output is complete.
    const EngineErrors errors = engine_errors(log_file, log_offset);
    // Written is what the engine named, did not fail on, and has the backup's size on disk.
    for (const PlannedChange& change : std::as_const(to_write_)) {
        if (errors.failed.contains(change.path) || !there_whole(change.path, change.size))
            written.remove(change.path);
    }
    // A file the preview counted on that the engine did not write is put back, whatever the end.
    const qsizetype written_count
        = std::count_if(to_write_.begin(), to_write_.end(),
                        [&written](const PlannedChange& change) { return written.contains(change.path); });
    // An exit status of 0 is not enough: with 5 files to write and 4 confirmed, the run still
    // counts as failed.
    if (stopping() || exit_code != 0 || written_count < to_write_.size()) {
        undo_unfinished(kept, written);
        if (stopping()) {
            get_logger().info(
                QStringLiteral("Restore in place stopped; the files it had not written are as they were."));
            return;
        }
        outcome.end = InPlaceOutcome::End::WriteFailed;
        // The most telling reason wins: why the engine did not start, else its last words, else
        // the bare exit status.
        outcome.detail = !child->started() ? child->start_error()
            : errors.last.isEmpty()        ? QStringLiteral("exit status %1").arg(exit_code)
                                           : errors.last;
        // Asked after the undo, so the folder is named only if files are still kept there, such as
        // the old copies of files that were written.
        outcome.kept_folder = kept.moved().isEmpty() ? QString() : kept.folder();
        get_logger().error(QStringLiteral("Restore in place failed: exit status %1, %2 of %3 files written; %4")
                               .arg(QString::number(exit_code), QString::number(written_count),
                                    QString::number(to_write_.size()), outcome.detail));
        report(&RestoreInPlaceThread::finished_restore, outcome);
        return;
    }
    outcome.end = InPlaceOutcome::End::Done;
    for (const PlannedChange& change : std::as_const(to_write_))
        ++(change.group == ChangeGroup::BroughtBack ? outcome.brought_back : outcome.replaced);
    outcome.removed = choice_.exact_copy ? preview_.count(ChangeGroup::Removed) : 0;
    // Example: 10 unchanged, 3 newer of which 1 was replaced, and 2 the backup lacks, without an
    // exact copy, give 10 + 3 - 1 + 2 = 14. With an exact copy those 2 count as removed, leaving
    // 12.
    outcome.left_alone = preview_.unchanged() + preview_.count(ChangeGroup::NewerOnDisk) - newer_replaced_
        + (choice_.exact_copy ? 0 : preview_.count(ChangeGroup::Removed));
    if (choice_.keep_aside && !kept.moved().isEmpty())
        outcome.kept_folder = kept.folder();
    else
        kept.discard();
    get_logger().info(QStringLiteral("Restore in place done: %1 brought back, %2 replaced, %3 removed, %4 left alone.")
                          .arg(outcome.brought_back)
                          .arg(outcome.replaced)
                          .arg(outcome.removed)
                          .arg(outcome.left_alone));
    report(&RestoreInPlaceThread::finished_restore, outcome);
}

bool RestoreInPlaceThread::clear_the_way(KeptAside& kept, InPlaceOutcome& outcome)
{
    // Every path is checked before the first move, so an unwritable folder ends the run with the
    // disk untouched. Replaced files appear twice here, which only repeats a check.
    QStringList touched = to_move_;
    for (const PlannedChange& change : std::as_const(to_write_))
        touched << change.path;
    for (const QString& path : std::as_const(touched)) {
        const QString folder = unwritable_folder_above(path);
        if (!folder.isEmpty()) {
            get_logger().error(QStringLiteral("Restore in place not run: cannot write to ") + folder);
            outcome.end = InPlaceOutcome::End::ReadOnly;
            outcome.detail = folder;
            return false;
        }
    }
    for (const QString& path : std::as_const(to_move_)) {
        // A stop between two moves is handled like a failed move, so what was moved so far goes
        // back the same way.
        const QString why = stopping() ? QStringLiteral("stopped") : kept.move_aside(path);
        if (why.isEmpty())
            continue;
        get_logger().error(QStringLiteral("Restore in place not run: %1 could not be moved aside: %2").arg(path, why));
        for (const QString& moved : QStringList(kept.moved()))
            kept.put_back(moved);
        kept.remove_if_empty();
        outcome.end = InPlaceOutcome::End::NotKeptAside;
        outcome.detail = path;
        return false;
    }
    // An exact copy leaves no folder the backup does not hold; their files are kept aside by now.
    if (choice_.exact_copy) {
        for (const QString& folder : preview_.removed_folders()) {
            // rmdir takes only empty folders, so one that still holds anything stays, and an inner
            // folder has to come before its parent. The result is ignored, as a folder left over
            // does not stop the restore.
            if (const std::optional<QByteArray> bytes = disk_path(folder))
                rmdir(bytes->constData());
        }
    }
    return true;
}

void RestoreInPlaceThread::undo_unfinished(KeptAside& kept, const QSet<QString>& written)
{
    // Files to be removed are never in `written`, so they go back too. The list is copied first,
    // so the loop holds even if put_back changes it.
    for (const QString& path : QStringList(kept.moved())) {
        if (written.contains(path))
            continue;
        // A file that cannot go back stays in the kept folder and is logged with its place; the
        // others are still tried.
        if (const QString why = kept.put_back(path); !why.isEmpty())
            get_logger().error(QStringLiteral("%1 stays in %2: %3").arg(path, kept.folder(), why));
    }
    for (const PlannedChange& change : std::as_const(to_write_)) {
        // Brought-back files have no kept copy, so undoing them means deleting whatever the engine
        // left at the path. Where it had not got that far, the removal fails without effect.
        if (change.group != ChangeGroup::BroughtBack || written.contains(change.path))
            continue;
        if (const std::optional<QByteArray> bytes = disk_path(change.path))
            std::remove(bytes->constData());
    }
    kept.remove_if_empty();
}

}  // namespace corvantis
