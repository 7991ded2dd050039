/*
 * Runs one restore from opening the repository to the final signal. The chosen paths become a
 * filter for the engine, whose output is then read line by line: JSON objects feed both the record
 * of what came back and the progress texts, other lines are kept for a failure message. The exit
 * status and that record together decide which signal ends the run; a stopped run sends no final
 * one.
 */
#include "restore/restorethread.h"

#include "core/clock.h"
#include "core/logger.h"
#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"
#include "engine/restorefilter.h"
#include "restore/restoredentries.h"
#include "restore/restoreprogress.h"
#include "restore/restoreselection.h"

#include <QDir>
#include <QJsonDocument>

#include <cstdio>
#include <utility>

namespace corvantis {
namespace {

// With ten kept, an eleventh plain line pushes out the first, so a talkative engine cannot grow
// the list.
constexpr qsizetype PLAIN_LINES_KEPT = 10;

}  // namespace

QString restore_log_path()
{
    return QDir(LOGS_PATH())
        .filePath(QStringLiteral("restore-") + current_time().date().toString(Qt::ISODate) + QStringLiteral(".txt"));
}

RestoreThread::RestoreThread(qint64 computer_id, QString snapshot_id, QString target, QStringList paths,
                             std::shared_ptr<const FolderMap> tree, ExistingFiles existing)
    : Worker(QStringLiteral("restore thread"))
    , computer_id_(computer_id)
    , snapshot_id_(std::move(snapshot_id))
    , target_(std::move(target))
    , paths_(std::move(paths))
    , tree_(std::move(tree))
    , existing_(existing)
{
}

void RestoreThread::work()
{
    // The callback reports a failed opening, so the return below adds no signal of its own.
    const std::optional<OpenedRepository> opened = open_repository_for(
        *this, computer_id_, QStringLiteral("Restore failed."), [this] { report(&RestoreThread::failed); });
    if (!opened)
        return;
    const RestoreFilter filter
        = tree_ ? RestoreFilter::from_patterns(selection_patterns(paths_, *tree_)) : RestoreFilter(paths_);
    if (!filter.ready()) {
        get_logger().error(QStringLiteral("Restore failed. ") + filter.error());
        report(&RestoreThread::failed);
        return;
    }
    // Built before the engine runs, because the check below already asks it which paths are
    // missing.
    RestoredEntries entries(paths_);
    // Without a single pattern the engine would restore the whole backup, not the chosen paths.
    if (!paths_.isEmpty() && filter.arguments().isEmpty()) {
        get_logger().error(QStringLiteral("Restore not run: no chosen path names an entry of the backup."));
        report(&RestoreThread::restored_in_part, target_, entries.missing(), false);
        return;
    }
    QDir().mkpath(LOGS_PATH());
    // Taken once: a run that passes midnight still names, in its failure message, the file the
    // engine was given.
    const QString log_file = restore_log_path();
    const std::unique_ptr<EngineProcess> child
        = run_restore(opened->repository, snapshot_id_, target_, filter, log_file, existing_);
    QStringList plain_output;
    while (const std::optional<QByteArray> line = child->read_line()) {
        const QByteArray trimmed = line->trimmed();
        if (trimmed.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(trimmed);
        // Text that does not parse gives a null document, so it lands here together with JSON that
        // is no object, such as an array.
        if (!document.isObject()) {
            std::fputs((trimmed + '\n').constData(), stdout);
            // Only the last few go into the log line of a failure.
            plain_output << QString::fromUtf8(trimmed);
            if (plain_output.size() > PLAIN_LINES_KEPT)
                plain_output.removeFirst();
            continue;
        }
        entries.add(document.object());
        if (const std::optional<QString> progress = restore_progress_text(document.object()))
            report(&RestoreThread::restore_progress_update, *progress);
    }
    // An engine that never started has no exit status; -1 keeps it out of both branches for status
    // 0.
    const int exit_code = child->started() ? child->wait() : -1;
    // Asked before the exit status is judged, so that a run ended on request is not reported as a
    // failure, nor as a success.
    if (stopping()) {
        get_logger().info(QStringLiteral("Restore stopped."));
        return;
    }
    const QStringList not_restored = entries.missing();
    if (exit_code == 0 && !not_restored.isEmpty()) {
        get_logger().error(
            QStringLiteral("Restore incomplete: %1 of the chosen paths did not come back.").arg(not_restored.size()));
        report(&RestoreThread::restored_in_part, target_, not_restored, entries.any_brought_back());
        return;
    }
    if (exit_code == 0) {
        get_logger().info(QStringLiteral("Restore successful."));
        report(&RestoreThread::restored, target_);
        return;
    }
    get_logger().error(QStringLiteral("Restore failed:"));
    // The log file is only pointed to when the engine ran; otherwise the reason it did not start
    // is all there is to tell.
    const QString error_output = child->started() ? QStringLiteral("see ") + log_file : child->start_error();
    get_logger().error(QStringLiteral("%1 stdout: %2; stderr: %3")
                           .arg(QString::number(exit_code), plain_output.join(QLatin1Char(' ')), error_output));
    report(&RestoreThread::failed);
}

}  // namespace corvantis
