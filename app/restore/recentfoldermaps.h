#pragma once

#include "engine/foldermap.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvantis {

// The folder maps of the backups shown lately, so that going back to one shows its tree at once:
// a backup never changes once made, so its map never goes stale. Holds maps up to a total size
// (what FolderMap::memory_bytes says), dropping the one used longest ago first; a map larger than
// the whole bound is not kept. Not for sharing between threads.
class RecentFolderMaps {
public:
    explicit RecentFolderMaps(qsizetype byte_limit);

    struct Entry {
        std::shared_ptr<const FolderMap> tree;
        QString computer_name;
    };
    // The map of the backup, now the latest used; nothing when it is not kept.
    std::optional<Entry> find(const QString& snapshot_id);
    void keep(const QString& snapshot_id, Entry entry);
    qsizetype bytes() const { return bytes_; }

private:
    struct Kept {
        QString snapshot_id;
        Entry entry;
        qsizetype bytes;
    };
    const qsizetype byte_limit_;
    // The latest used last.
    QList<Kept> kept_;
    qsizetype bytes_ = 0;
};

// What the restore dialog keeps for its life: a few maps of very large backups, or many small.
constexpr qsizetype RECENT_FOLDER_MAPS_BYTES = 256 * 1024 * 1024;

}  // namespace corvantis
