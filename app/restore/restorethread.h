#pragma once

#include "core/worker.h"
#include "engine/foldermap.h"
#include "engine/resticcommands.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvantis {

// Restores the chosen paths of one backup into a folder, a worker (core/worker.h). The paths are
// taken from the tree on the GUI thread before the thread starts; none restores the whole backup.
// With the backup's folder map the engine gets the fewest patterns that select exactly those
// paths. Reports progress texts while the engine runs, then once: restored (exit status 0, with
// the target folder); restored in part (exit status 0, but the engine did not name every chosen
// path as brought back, restore/restoredentries.h; also when no chosen path can be put to the
// engine as a pattern, and the engine is then not run, as it would restore the whole backup); or
// failed (no computer record, the include list could not be written, or any other exit status).
// The engine's error output goes to the day's restore log. Files the target already holds are
// kept unless `existing` says to replace them.
class RestoreThread final : public Worker {
    Q_OBJECT
public:
    RestoreThread(qint64 computer_id, QString snapshot_id, QString target, QStringList paths,
                  std::shared_ptr<const FolderMap> tree = nullptr, ExistingFiles existing = ExistingFiles::Keep);

signals:
    void restore_progress_update(const QString& percent);
    void restored(const QString& target);
    // `not_restored`: the chosen paths that did not come back; `others_restored`: whether anything
    // else did.
    void restored_in_part(const QString& target, const QStringList& not_restored, bool others_restored);
    void failed();

protected:
    void work() override;

private:
    const qint64 computer_id_;
    const QString snapshot_id_;
    const QString target_;
    const QStringList paths_;
    const std::shared_ptr<const FolderMap> tree_;
    const ExistingFiles existing_;
};

// The day's restore log in the logs folder: "restore-YYYY-MM-DD.txt", by the local date.
QString restore_log_path();

}  // namespace corvantis
