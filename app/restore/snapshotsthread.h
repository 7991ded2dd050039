#pragma once

#include "core/worker.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace corvantis {

// Lists the backups (engine snapshots) of one computer, a worker (core/worker.h). Reports once
// through loaded: the snapshot records newest first with ok true, or ok false (and no records) when
// the backups cannot be listed; an empty list with ok true means there are none yet.
class SnapshotsThread final : public Worker {
    Q_OBJECT
public:
    explicit SnapshotsThread(qint64 computer_id);

signals:
    void loaded(const QList<QJsonObject>& snapshots, bool ok);

protected:
    void work() override;

private:
    const qint64 computer_id_;
};

// The records of the engine's snapshot listing (a JSON array), newest first: ordered by the `time`
// text, records with equal texts in the order listed. Nothing when the output is not a JSON array
// of objects.
std::optional<QList<QJsonObject>> sorted_snapshots(const QByteArray& listing);

}  // namespace corvantis
