#pragma once

#include "engine/stoppablethread.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace corvantis {

// Lists the backups (engine snapshots) of one computer off the GUI thread. Reports once through
// loaded: the snapshot records newest first with ok true, or ok false (and no records) when the
// backups cannot be listed; an empty list with ok true means there are none yet. A stopped thread
// reports nothing.
class SnapshotsThread final : public StoppableThread {
    Q_OBJECT
public:
    SnapshotsThread(QString username, QString password, qint64 computer_id);

signals:
    void loaded(const QList<QJsonObject>& snapshots, bool ok);

protected:
    void work() override;

private:
    QString username_;
    QString password_;
    qint64 computer_id_;
};

// The records of the engine's snapshot listing (a JSON array), newest first: ordered by the `time`
// text, records with equal texts in the order listed. Nothing when the output is not a JSON array
// of objects.
std::optional<QList<QJsonObject>> sorted_snapshots(const QByteArray& listing);

}  // namespace corvantis
