/*
 * Plans the engine's searches for one file and folds their answers into a list of versions.
 * version_searches() names one backup for each known tree and may split the list in two;
 * file_versions() lends each match to the other backups of its tree, then joins neighbouring
 * backups that agree into one version. Both need the same list of backups, since one left out of
 * the search gets its answer only through its tree.
 */
#include "restore/fileversions.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace corvantis {
namespace {

// Past this many, the engine searches every backup rather than a command line that some systems
// cut short.
constexpr qsizetype MOST_BACKUPS_NAMED = 200;
// From this many on, a second run beside the first saves more than the time it takes to open the
// repository.
constexpr qsizetype SPLIT_FROM = 16;

}  // namespace

QList<QStringList> version_searches(const QList<BackupOfFile>& backups, int processors)
{
    QStringList searched;
    QSet<QString> trees;
    for (const BackupOfFile& backup : backups) {
        // A backup whose tree is unknown is searched in any case, as no other could answer for it.
        // Trees A, A, unknown, unknown, B give four searches.
        if (backup.tree.isEmpty() || !trees.contains(backup.tree)) {
            searched.append(backup.snapshot_id);
            trees.insert(backup.tree);
        }
    }
    if (searched.size() > MOST_BACKUPS_NAMED)
        return {QStringList()};
    if (processors < 2 || searched.size() < SPLIT_FROM)
        return {searched};
    // With an odd count the second run takes the extra one: 17 backups split into 8 and 9.
    const qsizetype half = searched.size() / 2;
    return {searched.first(half), searched.sliced(half)};
}

std::optional<QList<FileVersion>> file_versions(const QList<BackupOfFile>& backups, const QList<QByteArray>& answers,
                                                const QString& path)
{
    QHash<QString, QJsonObject> found;
    for (const QByteArray& answer : answers) {
        QJsonParseError error{};
        // An engine that printed nothing counts as having found nothing; the parser would report
        // an error on empty input.
        const QJsonDocument document = QJsonDocument::fromJson(answer.trimmed().isEmpty() ? "[]" : answer, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return std::nullopt;
        for (const QJsonValue& backup : document.array()) {
            for (const QJsonValue& match : backup.toObject().value(QStringLiteral("matches")).toArray()) {
                if (match.toObject().value(QStringLiteral("path")).toString() == path)
                    found.insert(backup.toObject().value(QStringLiteral("snapshot")).toString(), match.toObject());
            }
        }
    }

    QHash<QString, QJsonObject> found_in_tree;
    for (const BackupOfFile& backup : backups) {
        if (const auto match = found.constFind(backup.snapshot_id); match != found.cend() && !backup.tree.isEmpty())
            found_in_tree.insert(backup.tree, *match);
    }
    // A backup's own match comes before that of its tree. The pointers lead into the two hashes,
    // which must not change while the versions are put together.
    const auto match_of = [&](const BackupOfFile& backup) -> const QJsonObject* {
        if (const auto match = found.constFind(backup.snapshot_id); match != found.cend())
            return &*match;
        if (const auto match = found_in_tree.constFind(backup.tree);
            !backup.tree.isEmpty() && match != found_in_tree.cend())
            return &*match;
        return nullptr;
    };

    // Oldest first, so that a run ends at its newest backup.
    QList<FileVersion> versions;
    for (auto backup = backups.crbegin(); backup != backups.crend(); ++backup) {
        // Starts out as missing, with size 0 and no time, so that two missing backups in a row
        // compare equal below and join.
        FileVersion version{backup->snapshot_id, backup->shown_time, 1, true, 0, QString()};
        if (const QJsonObject* match = match_of(*backup)) {
            version.missing = false;
            version.size = match->value(QStringLiteral("size")).toInteger();
            version.modified = match->value(QStringLiteral("mtime")).toString();
        } else if (versions.isEmpty()) {
            // Before the file was first backed up it is not missing: it did not exist yet.
            continue;
        }
        if (!versions.isEmpty()) {
            FileVersion& last = versions.last();
            // Only neighbours join. From oldest to newest, absent, A, A, absent, absent, B gives A
            // with 2 backups, missing with 2 and B with 1; an A that comes back after B is a
            // version of its own.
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
