#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace corvantis {

// One backup pass as the history keeps it.
struct PassRecord {
    enum class Outcome {
        BackedUp,  // the engine backed up, or nothing had changed since the last backup
        Stopped,  // by the person, or by the end of the program
        HeldBack,  // a scheduled pass waited for the conditions (`reason` says which)
        Failed,  // `reason` says why, in the program's fixed words, never a path or a key
    };

    QDateTime started;
    QDateTime ended;
    Outcome outcome = Outcome::BackedUp;
    QString reason;
    // The engine did not run: nothing had changed since the last backup.
    bool unchanged = false;
    qint64 files_new = 0;
    qint64 files_changed = 0;
    qint64 files_unmodified = 0;
    qint64 bytes_added = 0;
    qint64 total_bytes = 0;
    // The backup the pass made; empty when it made none. Tagging a backup gives it a new id, which
    // the next snapshot listing brings in.
    QString snapshot_id;
    // What names the backup whatever its tags: the engine's start time of it, to the nanosecond, as
    // its summary and the snapshot's own summary both give it.
    QString backup_key;
    // Read from a backup's own summary: made before the history existed, or on a computer whose
    // backups this one took over.
    bool from_snapshot = false;

    bool operator==(const PassRecord&) const = default;
};

// Takes a backup's figures and key from the engine's summary of it: the summary line of its
// backup command and the summary a snapshot keeps have the same members.
void read_backup_figures(const QJsonObject& summary, PassRecord& pass);

}  // namespace corvantis
