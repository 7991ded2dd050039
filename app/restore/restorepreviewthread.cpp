/*
 * Runs the engine's restore as a dry run on a worker and turns its output into a RestorePreview.
 * Control passes through opening the repository, building the filter, reading every output line
 * and judging the exit status, and each step that fails ends the work early. The reader's finish
 * is called only once the whole answer has been accepted, so the disk lookups it makes also happen
 * on this thread.
 */
#include "restore/restorepreviewthread.h"

#include "core/logger.h"
#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"
#include "restore/restoreselection.h"
#include "restore/restorethread.h"

#include <QDir>

#include <utility>

namespace corvantis {

RestorePreviewThread::RestorePreviewThread(qint64 computer_id, QString snapshot_id, QDateTime backup_time,
                                           QStringList paths, std::shared_ptr<const FolderMap> tree)
    : Worker(QStringLiteral("restore preview thread"))
    , computer_id_(computer_id)
    , snapshot_id_(std::move(snapshot_id))
    , backup_time_(std::move(backup_time))
    , paths_(std::move(paths))
    , tree_(std::move(tree))
{
}

void RestorePreviewThread::work()
{
    // The failure report is handed over as a callback, so the early return below sends none of its
    // own.
    const std::optional<OpenedRepository> opened
        = open_repository_for(*this, computer_id_, QStringLiteral("Restore preview failed."),
                              [this] { report(&RestorePreviewThread::failed); });
    if (!opened)
        return;
    const RestoreFilter filter = selection_filter(paths_, tree_.get());
    if (const QString unusable = unusable_filter_reason(filter, paths_); !unusable.isEmpty()) {
        get_logger().error(QStringLiteral("Restore preview failed: ") + unusable);
        report(&RestorePreviewThread::failed);
        return;
    }
    QDir().mkpath(LOGS_PATH());
    const std::unique_ptr<EngineProcess> child
        = run_restore_in_place(opened->repository, snapshot_id_, filter, InPlaceRun::Preview, restore_log_path());
    RestorePreviewReader reader(covering_paths(paths_), backup_time_);
    bool trusted = true;
    while (const std::optional<QByteArray> line = child->read_line()) {
        // After a refusal the loop still reads to the end, so the engine is not held up by output
        // nobody takes. Testing trusted first means that only the first refused line is logged.
        if (trusted && !reader.add_line(line->trimmed())) {
            get_logger().error(
                QStringLiteral("Restore preview refused: the engine named a path outside the chosen ones: ")
                + QString::fromUtf8(line->trimmed()));
            trusted = false;
        }
    }
    // An engine that never started has no status to wait for; -1 leads it into the failure branch
    // below.
    const int exit_code = child->started() ? child->wait() : -1;
    // Tested before the exit status, because a stopped engine may well end with an error, which
    // would then be reported as a failure.
    if (stopping()) {
        get_logger().info(QStringLiteral("Restore preview stopped."));
        return;
    }
    // An exit status of 0 does not make up for a refused line.
    if (exit_code != 0 || !trusted) {
        get_logger().error(QStringLiteral("Restore preview failed: exit status %1; see %2")
                               .arg(QString::number(exit_code), restore_log_path()));
        report(&RestorePreviewThread::failed);
        return;
    }
    const RestorePreview preview = reader.finish();
    get_logger().info(
        QStringLiteral("Restore preview: %1 to bring back, %2 to replace, %3 newer on disk, %4 not in the "
                       "backup, %5 unchanged.")
            .arg(preview.count(ChangeGroup::BroughtBack))
            .arg(preview.count(ChangeGroup::Replaced))
            .arg(preview.count(ChangeGroup::NewerOnDisk))
            .arg(preview.count(ChangeGroup::Removed))
            .arg(preview.unchanged()));
    report(&RestorePreviewThread::previewed, preview);
}

}  // namespace corvantis
