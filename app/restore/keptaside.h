#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvantis {

// The files a restore to the original place replaces or removes, moved out of its way into one
// dated folder, "Kept by Corvantis 2026-12-18 14.05.09", in the deepest folder that holds them all,
// at their paths below that folder. That folder is one the restore writes to anyway, and the
// backup does not hold the kept folder, so the restore never writes into it. A move is a rename on the same file
// system: it takes no room, and a file is at every moment either at its place or in the kept folder. A file that cannot
// be moved so (another file system, no right to write) stays where it is and the move says why. Worker thread; one
// object for one restore.
class KeptAside {
public:
    // `paths`: the files to be moved, as the backup names them; `going`: folders the restore
    // removes, in which the kept folder must not be.
    KeptAside(const QStringList& paths, const QStringList& going, const QDateTime& now);

    // Where the files go, as the person is told.
    const QString& folder() const { return folder_; }

    // Each returns an empty text when done, otherwise why not (for the log and the person).
    QString move_aside(const QString& path);
    // The kept copy of a moved file back at its place, over whatever is there now.
    QString put_back(const QString& path);
    // The paths moved aside and not put back, in the order moved.
    const QStringList& moved() const { return moved_; }
    // Removes the kept folder with everything in it: for a person who asked to keep nothing.
    void discard();
    // Removes the kept folder when nothing is in it.
    void remove_if_empty();

private:
    // The kept copy of `path`, as bytes on disk; empty for a path that lies outside the place.
    QByteArray kept_bytes(const QString& path) const;

    QString place_;
    QByteArray place_bytes_;
    QString folder_;
    QByteArray folder_bytes_;
    QStringList moved_;
    // Where each of moved_ went.
    QList<QByteArray> moved_bytes_;
};

}  // namespace corvantis
