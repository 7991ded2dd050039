#pragma once

#include "core/worker.h"

#include <QString>

namespace corvantis {

// Puts one version of a file on disk to be opened (restore/openedversions.h), a worker
// (core/worker.h): the engine writes the file of the backup `snapshot_id` beside its place, and it
// takes its place, read-only, once whole, so that an application never opens half a file. A
// version put there before is not fetched again: a backup never changes. Reports once: opened with
// the file, or failed (no computer record, the engine failed, or the file could not be put there).
class OpenVersionThread final : public Worker {
    Q_OBJECT
public:
    OpenVersionThread(qint64 computer_id, QString snapshot_id, QString path);

signals:
    void opened(const QString& file);
    void failed();

protected:
    void work() override;

private:
    const qint64 computer_id_;
    const QString snapshot_id_;
    const QString path_;
};

}  // namespace corvantis
