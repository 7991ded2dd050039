#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// One backup as the versions of a file are told against it.
struct BackupOfFile {
    QString snapshot_id;
    // As the person sees it in the list of backups.
    QString shown_time;
    // The engine's id of the backup's whole tree: backups of one tree hold the same files, so
    // the engine searches one of them. Empty when not known.
    QString tree;
};

// One version of a file: what a run of backups, one after the other, held of it unchanged, or
// that they did not hold it any more.
struct FileVersion {
    // The newest backup of the run, which a restore of this version uses, and when it was made.
    QString snapshot_id;
    QString shown_time;
    // How many backups of the run hold this version.
    int backups = 0;
    // The file was not in these backups: deleted since the version before.
    bool missing = false;
    qint64 size = 0;
    // The file's modification time as the engine gives it (ISO 8601).
    QString modified;

    bool operator==(const FileVersion&) const = default;
};

// The runs of the engine's "find" that tell the versions over `backups`, each naming the backups
// it searches: one backup of each tree in all. Each backup searched adds a fixed time on one
// processor, so many are split between two runs side by side when `processors` allow. One run of
// every backup (naming none) when naming them would make too long a command.
QList<QStringList> version_searches(const QList<BackupOfFile>& backups, int processors);

// The versions of the file at `path`, newest first, from the engine's answers (its "find" with
// "--json", one answer a run) over `backups`, which are given newest first; a backup the answers
// do not name holds what they say of another backup of its tree. Backups in a row that hold the file with the
// same size and modification time hold one version; a run of backups without it, after one held
// it, is one missing entry. Nothing when the answer cannot be read.
std::optional<QList<FileVersion>> file_versions(const QList<BackupOfFile>& backups, const QList<QByteArray>& answers,
                                                const QString& path);

}  // namespace corvantis
