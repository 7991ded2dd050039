#include "restore/fileversions.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace corvantis {

std::optional<QList<FileVersion>> file_versions(const QList<BackupOfFile>& backups, const QByteArray& answer,
                                                const QString& path)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.trimmed().isEmpty() ? "[]" : answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QHash<QString, QJsonObject> found;
    for (const QJsonValue& backup : document.array()) {
        for (const QJsonValue& match : backup.toObject().value(QStringLiteral("matches")).toArray()) {
            if (match.toObject().value(QStringLiteral("path")).toString() == path)
                found.insert(backup.toObject().value(QStringLiteral("snapshot")).toString(), match.toObject());
        }
    }

    // Oldest first, so that a run ends at its newest backup.
    QList<FileVersion> versions;
    for (auto backup = backups.crbegin(); backup != backups.crend(); ++backup) {
        FileVersion version{backup->snapshot_id, backup->shown_time, 1, true, 0, QString()};
        if (const auto match = found.constFind(backup->snapshot_id); match != found.cend()) {
            version.missing = false;
            version.size = match->value(QStringLiteral("size")).toInteger();
            version.modified = match->value(QStringLiteral("mtime")).toString();
        } else if (versions.isEmpty()) {
            // Before the file was first backed up it is not missing: it did not exist yet.
            continue;
        }
        if (!versions.isEmpty()) {
            FileVersion& last = versions.last();
            if (last.missing == version.missing && last.size == version.size && last.modified == version.modified) {
                last.snapshot_id = version.snapshot_id;
                last.shown_time = version.shown_time;
                ++last.backups;
                continue;
            }
        }
        versions.append(version);
    }
    std::reverse(versions.begin(), versions.end());
    return versions;
}

}  // namespace corvantis
