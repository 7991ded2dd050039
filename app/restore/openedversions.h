#pragma once

#include "core/result.h"

#include <QString>

namespace corvantis {

// Old versions of files put on disk to be opened rather than restored: each in a folder of its
// backup below one private folder of the program's own (0700), under its own name so that the
// desktop picks the right application, and read-only (0400) so that nobody mistakes it for the
// live file. They are removed when the program ends and at the next start, as the only instance.
// Any thread for different files.

QString OPENED_VERSIONS_PATH();

// Where the version of `path` in the backup `snapshot_id` goes; empty for a snapshot id that is
// not the engine's hexadecimal form or a path without a file name.
QString opened_version_path(const QString& snapshot_id, const QString& path);

// Makes the private folders on the way to `file`.
Result prepare_opened_version(const QString& file);
// Leaves the file readable by its owner alone.
Result seal_opened_version(const QString& file);

// Removes every opened version, read-only files included.
void remove_opened_versions();

}  // namespace corvantis
