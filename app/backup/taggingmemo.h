#pragma once

#include "backup/selectionfiles.h"

#include <QString>

namespace corvantis {

// Remembers, in taggedselection.txt in the home folder, that every snapshot of this computer's
// repository carried the tags it earns (backup/snapshottagging.h) as of a backup of one selection.
// A later backup of the very same selection brings no path that snapshot lacked, so its tagging
// may leave out the engine's snapshot listing, which opens the repository once more.
//
// The memo is dropped before an engine backup of any other selection starts, so that a backup
// whose tagging never ran (stopped, failed, the program ended) always leads to a full listing.
// Backup thread; nothing here fails: a memo that cannot be read or written means a listing.
class TaggingMemo {
public:
    TaggingMemo(qint64 computer_id, const WrittenSelection& selection);

    // The snapshots of this selection's backups are all tagged already.
    bool tags_complete() const;
    // Before the engine backs up: a memo of another selection no longer holds.
    void drop_unless_current() const;
    // The tagging of this selection's backups has just been completed.
    void remember() const;

private:
    QString key_;
};

}  // namespace corvantis
