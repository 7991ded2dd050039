#pragma once

#include "engine/stoppablethread.h"
#include "restore/foldermap.h"

#include <QString>

#include <memory>

namespace corvantis {

// Loads the file list of one backup into a folder map off the GUI thread, taking the engine's
// lines in as they come so that the whole listing is never held. Reports once: loaded with the
// map and the computer's name as its record gives it, or failed when the record cannot be had,
// the engine fails or one of its lines is not a node (the engine is then ended at once). A
// stopped thread ends its engine and reports nothing.
class SnapshotThread final : public StoppableThread {
    Q_OBJECT
public:
    SnapshotThread(QString username, QString password, QString snapshot_id, qint64 computer_id);

signals:
    void loaded(std::shared_ptr<const corvantis::FolderMap> tree, const QString& computer_name);
    void failed();

protected:
    void work() override;

private:
    QString username_;
    QString password_;
    QString snapshot_id_;
    qint64 computer_id_;
};

}  // namespace corvantis
