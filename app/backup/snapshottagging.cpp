/*
 * Walks the snapshots once, collecting every path seen so far, and lists the tags that are not
 * there yet. Snapshots with A, then A, then A and B earn "initial", nothing and "paths_change".
 * The order matters: a newer snapshot placed first would take the "initial" tag.
 */
#include "backup/snapshottagging.h"

#include <QJsonArray>
#include <QSet>

namespace corvantis {

QList<SnapshotTag> missing_snapshot_tags(const QList<QJsonObject>& snapshots)
{
    QList<SnapshotTag> missing;
    QSet<QString> seen_paths;
    for (const QJsonObject& snapshot : snapshots) {
        QString tag;
        bool brings_new_paths = false;
        for (const QJsonValue& path_value : snapshot.value(QStringLiteral("paths")).toArray()) {
            const QString path = path_value.toString();
            if (seen_paths.contains(path))
                continue;
            // Has to come before the insert, which ends the empty state.
            if (seen_paths.isEmpty())
                tag = QStringLiteral("initial");
            seen_paths.insert(path);
            brings_new_paths = true;
            if (tag.isEmpty())
                tag = QStringLiteral("paths_change");
        }
        if (!brings_new_paths)
            continue;
        const QJsonArray tags = snapshot.value(QStringLiteral("tags")).toArray();
        if (!tags.contains(QJsonValue(tag)))
            missing.append({snapshot.value(QStringLiteral("id")).toString(), tag});
    }
    return missing;
}

}  // namespace corvantis
