#pragma once

#include <QString>

#include <optional>

namespace corvantis {

// Whether the engine's cache folder exists and holds anything of the engine's own: the developer
// dialog offers its removal after a prune only then, and the restore dialog warns of a long first
// listing while it does not.
bool restic_cache_ready();

// The folder in the engine's cache folder where the restore dialog keeps the folder maps of the
// backups it listed. The engine leaves a folder of this name alone.
QString FOLDER_MAPS_PATH();

// Removes the kept folder maps that were not used for `unused_days` days, or all of them when
// that is nothing (at logout). Thread-safe; failures leave files behind, to be tried next time.
void remove_folder_maps(std::optional<int> unused_days);

}  // namespace corvantis
