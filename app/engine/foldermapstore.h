#pragma once

#include "engine/foldermap.h"

#include <QString>

#include <optional>

namespace corvantis {

// The folder maps of listed backups, kept on disk so that a backup's tree shows without the
// engine whenever it is opened again: a backup never changes once made. One file per backup of a computer, in
// FolderMap's checked form, private to the user (0600 in a 0700 folder). A file that does not read back as a map, or
// that is not the user's own or open to others, is never trusted: it is removed and the backup listed again. The files
// take at most FOLDER_MAPS_BYTES together; writing one drops those used longest ago. Any thread; each call reads or
// writes whole files, and a failed write only means a listing next time.

constexpr qint64 FOLDER_MAPS_BYTES = 512LL * 1024 * 1024;

// The folder of the kept maps, in the engine's cache folder; the engine leaves a folder of this
// name alone.
QString FOLDER_MAPS_PATH();

std::optional<FolderMap> read_kept_folder_map(qint64 computer_id, const QString& snapshot_id);
void keep_folder_map(qint64 computer_id, const QString& snapshot_id, const FolderMap& map,
                     qint64 byte_limit = FOLDER_MAPS_BYTES);

// The file of a backup's map; empty for a snapshot id that is not the engine's hexadecimal form.
QString kept_folder_map_path(qint64 computer_id, const QString& snapshot_id);

// Removes the kept maps that were not used for `unused_days` days (after the engine's own cache
// clean-up), or all of them when that is nothing (at logout). Failures leave files behind, to be
// tried next time.
void remove_folder_maps(std::optional<int> unused_days);

}  // namespace corvantis
