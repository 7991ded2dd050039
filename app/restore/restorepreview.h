#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

namespace corvantis {

// What a restore to the original place would do, read from the engine's dry run
// (engine/resticcommands.h, InPlaceRun::Preview) of the chosen paths. Built on a worker, then only
// read, from any thread.
//
// The engine names folders too, after what they hold, and the folders above the chosen paths;
// neither is a change of its own, so only files are listed. A file it would replace is newer on
// disk when it was changed after the backup was taken; such files are kept unless the person ticks
// them. Files it would remove are listed always and count only when the person asks for an exact
// copy of the folder.

enum class ChangeGroup { BroughtBack, Replaced, NewerOnDisk, Removed };

struct PlannedChange {
    QString path;
    // The backup's size of the file; for a file to be removed, its size on disk.
    qint64 size = 0;
    ChangeGroup group = ChangeGroup::BroughtBack;
};

class RestorePreview {
public:
    RestorePreview() = default;
    // Sorts the changes.
    RestorePreview(QList<PlannedChange> changes, QStringList removed_folders, qsizetype unchanged);

    // Largest first, then by path.
    const QList<PlannedChange>& changes() const { return changes_; }
    // Folders on disk that the backup does not hold: removed, once empty, by an exact copy.
    const QStringList& removed_folders() const { return removed_folders_; }
    qsizetype unchanged() const { return unchanged_; }
    qsizetype count(ChangeGroup group) const;
    qint64 bytes(ChangeGroup group) const;
    // The changes whose path contains `text` (ignoring case; all for an empty one), those of the
    // removed group only with `exact_copy`, at most `limit` of them, in the list's order.
    QList<PlannedChange> matching(const QString& text, bool exact_copy, qsizetype limit) const;
    // Whether the restore would change anything at all.
    bool changes_anything(bool exact_copy) const;

private:
    QList<PlannedChange> changes_;
    QStringList removed_folders_;
    qsizetype unchanged_ = 0;
};

// Reads the dry run's lines one at a time. Not for sharing between threads.
class RestorePreviewReader {
public:
    // `chosen`: the chosen paths (none for the whole backup); `backup_time`: when the backup was
    // taken, against which a file's change on disk counts as newer.
    RestorePreviewReader(QStringList chosen, QDateTime backup_time);

    // One line of the engine's standard output. False for a line that names a path outside the
    // chosen ones (or one with ".", ".." or an empty name in it): the engine's answer cannot be
    // trusted then, and nothing of it may be acted on. Lines that are no change record are
    // passed over.
    bool add_line(QByteArrayView line);
    // The preview of every line added; looks at the disk for the changed files' times.
    RestorePreview finish();

private:
    struct Seen {
        QString path;
        qint64 size;
        QString action;
    };
    const QStringList chosen_;
    const QDateTime backup_time_;
    QList<Seen> seen_;
    // Every folder above a named path: named themselves, they are folders, not files.
    QSet<QString> folders_;
};

}  // namespace corvantis

Q_DECLARE_METATYPE(corvantis::RestorePreview)
