#pragma once

#include "core/worker.h"
#include "engine/foldermap.h"
#include "restore/restorepreview.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace corvantis {

// Finds out, from the engine's dry run, what restoring the chosen paths of one backup to their
// original place would do (restore/restorepreview.h), a worker (core/worker.h); nothing is written.
// No chosen paths stand for the whole backup. Reports once: previewed, or failed (no computer
// record, the include list could not be written, the engine failed, or it named a path outside the
// chosen ones, which the log then names). A stop ends the engine and reports nothing. The engine's
// error output goes to the day's restore log.
class RestorePreviewThread final : public Worker {
    Q_OBJECT
public:
    RestorePreviewThread(qint64 computer_id, QString snapshot_id, QDateTime backup_time, QStringList paths,
                         std::shared_ptr<const FolderMap> tree);

signals:
    void previewed(const corvantis::RestorePreview& preview);
    void failed();

protected:
    void work() override;

private:
    const qint64 computer_id_;
    const QString snapshot_id_;
    const QDateTime backup_time_;
    const QStringList paths_;
    const std::shared_ptr<const FolderMap> tree_;
};

}  // namespace corvantis
