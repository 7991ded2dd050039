#pragma once

#include "core/worker.h"
#include "restore/fileversions.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvantis {

// Finds every version of one file across the backups of a computer with the engine's "find" over
// one backup of each tree, in two runs side by side when there are many (fileversions.h), a worker
// (core/worker.h). Reports once: found with the versions, newest first, or failed when the record
// cannot be had, an engine run fails or an answer cannot be read. Stopping ends the engine at
// once.
class FileVersionsThread final : public Worker {
    Q_OBJECT
public:
    FileVersionsThread(qint64 computer_id, QString path, QList<BackupOfFile> backups);

signals:
    void found(const QList<corvantis::FileVersion>& versions);
    void failed();

protected:
    void work() override;

private:
    const qint64 computer_id_;
    const QString path_;
    const QList<BackupOfFile> backups_;
};

}  // namespace corvantis
