#pragma once

#include "core/worker.h"
#include "engine/foldermap.h"
#include "restore/inplaceoutcome.h"
#include "restore/restorepreview.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace corvantis {

class KeptAside;

// Restores the chosen paths of one backup to their original place as its preview said
// (restore/restorepreview.h) and the person chose (restore/inplaceoutcome.h), a worker
// (core/worker.h). No chosen paths stand for the whole backup.
//
// Before anything changes, every folder where a file would be written or moved from must be
// writable; otherwise nothing is done. Then each file to be replaced or removed is moved into the
// kept folder (restore/keptaside.h) and the engine writes what is missing; the files newer on disk
// that were not ticked stay, the engine leaving every file newer than the backup's. Should the
// engine fail or the worker be stopped, each moved file the engine had not yet written is put back
// and each new file it had not finished is removed: every file is then as it was or as in the
// backup, with its kept copy. With keep_aside off, the kept folder goes once the restore succeeded.
//
// Reports once: finished, with the outcome (for a stop, nothing). The engine's error output goes
// to the day's restore log.
class RestoreInPlaceThread final : public Worker {
    Q_OBJECT
public:
    RestoreInPlaceThread(qint64 computer_id, QString snapshot_id, QStringList paths,
                         std::shared_ptr<const FolderMap> tree, RestorePreview preview, InPlaceChoice choice);

signals:
    void restore_progress_update(const QString& percent);
    void finished_restore(const corvantis::InPlaceOutcome& outcome);

protected:
    void work() override;

private:
    // Moves aside what is in the engine's way; false (everything put back) when a file will not go.
    bool clear_the_way(KeptAside& kept, InPlaceOutcome& outcome);
    // Undoes what the engine did not finish: `written` are the paths it named as written.
    void undo_unfinished(KeptAside& kept, const QSet<QString>& written);

    const qint64 computer_id_;
    const QString snapshot_id_;
    const QStringList paths_;
    const std::shared_ptr<const FolderMap> tree_;
    const RestorePreview preview_;
    const InPlaceChoice choice_;
    // The files the engine is to write, and those to be moved aside first.
    QList<PlannedChange> to_write_;
    QStringList to_move_;
    qsizetype newer_replaced_ = 0;
};

}  // namespace corvantis
