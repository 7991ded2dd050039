#pragma once

#include "core/worker.h"
#include "engine/foldermap.h"

#include <QString>

#include <memory>
#include <optional>

namespace corvantis {

// Loads the file list of one backup into a folder map, a worker (core/worker.h), taking the
// engine's lines in as they come so that the whole listing is never held. A map kept from an
// earlier listing (engine/foldermapstore.h) spares the engine; a new one is kept right after it
// is reported. Reports once: loaded with the map and the computer's name as its record gives it,
// or failed when the record cannot be had, the engine fails or one of its lines is not a node (the
// engine is then ended at once).
class SnapshotThread final : public Worker {
    Q_OBJECT
public:
    SnapshotThread(QString snapshot_id, qint64 computer_id);

signals:
    void loaded(std::shared_ptr<const corvantis::FolderMap> tree, const QString& computer_name);
    void failed();

protected:
    void work() override;

private:
    const QString snapshot_id_;
    const qint64 computer_id_;
};

}  // namespace corvantis
