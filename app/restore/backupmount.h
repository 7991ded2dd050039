#pragma once

#include "core/result.h"

#include <QString>

namespace corvantis {

// The one folder where a backup is mounted to be browsed in the file manager: in the program's
// part of the desktop's runtime folder (core/runtimefolder.h), which no backup of the home folder
// walks into, named for the home folder; in the program's temporary folder where there is no
// runtime folder. Any thread.

QString BACKUP_MOUNT_PATH();

// Makes the mount point, private to the user, or finds it fit to be used again: an empty folder of
// this user's that nobody else may enter. Anything else there (someone else's folder, a file, a
// link, a folder with contents, a mount still in place) is refused and left as it is.
Result prepare_mount_point(const QString& folder);

// Where `path` of the backup `snapshot_id` lies in a backup mounted at `mount_point` (its top when
// `path` is empty); empty for a snapshot id that is not the engine's or a path that would lead out.
QString mounted_path(const QString& mount_point, const QString& snapshot_id, const QString& path);

// A killed instance leaves its mount behind, and the engine child serving it: the mount is
// released (even while something is inside), which ends the child. Logged. At start, as the only
// instance.
void release_left_mount();

}  // namespace corvantis
