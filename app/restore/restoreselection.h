#pragma once

#include "engine/foldermap.h"
#include "engine/restorefilter.h"

#include <QString>
#include <QStringList>

namespace corvantis {

// The engine's include patterns for the ticked paths of one backup, as few as select exactly
// those paths. The engine tests every entry it walks against every pattern, so its time grows
// with patterns × entries; a pattern per ticked file makes a large selection take minutes.
//
// The ticked entries of one folder are matched together: a run of names that holds every entry
// of the folder with its beginning becomes that beginning and "*", and names that differ only in
// one place, where the rest of them is selected alike, share one bracket of the characters that
// differ. The map says which entries a folder holds, so a pattern never takes in an entry that
// was not ticked; names the map does not know keep a pattern of their own, and a path with an
// empty name in it (names_an_entry) gets none at all. Pure and thread-safe.
QStringList selection_patterns(const QStringList& paths, const FolderMap& map);

// The engine's filter for the chosen paths of one backup: their patterns when the backup's map is
// at hand and paths are chosen, the paths themselves otherwise (none chosen: the whole backup).
RestoreFilter selection_filter(const QStringList& paths, const FolderMap* map);
// Why `filter` cannot serve a restore of `paths`, for the log: its pattern file could not be
// written, or paths were chosen and it selects none of them, where the engine would restore the
// whole backup. Empty when it can.
QString unusable_filter_reason(const RestoreFilter& filter, const QStringList& paths);

}  // namespace corvantis
