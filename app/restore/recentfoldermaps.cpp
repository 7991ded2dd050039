/*
 * Keeps folder maps in a list ordered by use, the oldest first, with a running byte total beside
 * it. A hit moves its entry to the end, and keeping a new map drops entries from the front until
 * it fits.
 */
#include "restore/recentfoldermaps.h"

namespace corvantis {

RecentFolderMaps::RecentFolderMaps(qsizetype byte_limit)
    : byte_limit_(byte_limit)
{
}

std::optional<RecentFolderMaps::Entry> RecentFolderMaps::find(const QString& snapshot_id)
{
    for (qsizetype i = 0; i < kept_.size(); ++i) {
        if (kept_.at(i).snapshot_id == snapshot_id) {
            kept_.append(kept_.takeAt(i));
            return kept_.last().entry;
        }
    }
    return std::nullopt;
}

void RecentFolderMaps::keep(const QString& snapshot_id, Entry entry)
{
    // An entry under the same id goes first, or its bytes would count twice.
    for (qsizetype i = 0; i < kept_.size(); ++i) {
        if (kept_.at(i).snapshot_id == snapshot_id) {
            bytes_ -= kept_.at(i).bytes;
            kept_.removeAt(i);
            break;
        }
    }
    const qsizetype size = entry.tree ? entry.tree->memory_bytes() : 0;
    if (!entry.tree || size > byte_limit_)
        return;
    while (!kept_.isEmpty() && bytes_ + size > byte_limit_) {
        bytes_ -= kept_.first().bytes;
        kept_.removeFirst();
    }
    kept_.append(Kept{snapshot_id, std::move(entry), size});
    bytes_ += size;
}

}  // namespace corvantis
