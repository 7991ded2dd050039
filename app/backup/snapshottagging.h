#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace corvantis {

struct SnapshotTag {
    QString snapshot_id;
    QString tag;
    bool operator==(const SnapshotTag&) const = default;
};

// The tags a snapshot list (oldest first) still lacks: "initial" for the first snapshot with any
// path, "paths_change" for each later one that brings a path no earlier snapshot had. Those tags
// keep the snapshots from being forgotten, so every selection the user ever made stays restorable.
QList<SnapshotTag> missing_snapshot_tags(const QList<QJsonObject>& snapshots);

}  // namespace corvantis
