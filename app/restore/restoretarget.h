#pragma once

#include "engine/foldermap.h"

#include <QString>
#include <QStringList>

namespace corvantis {

// Where a restore puts what it brings back. The engine writes each chosen path with its whole
// original form below the target folder: "/home/ann/a.txt" restored into "/tmp/x" lands at
// "/tmp/x/home/ann/a.txt". Pure functions; the second one looks at the disk.

// The folder to look for the restored files in: the target joined with the deepest folder that
// holds every chosen path (one chosen folder: that folder). Nothing chosen, or a map that does not
// know a single chosen path, gives the target or the path's folder.
QString restored_place(const QString& target, const QStringList& paths, const FolderMap* map);

// Whether the target already holds something the restore would write: a file at the place of a
// chosen path, or a folder there that is not empty. With nothing chosen, the top folders of the
// backup are the chosen paths.
// Without a map, nothing chosen counts as nothing there.
bool target_holds_restored_files(const QString& target, const QStringList& paths, const FolderMap* map);

}  // namespace corvantis
