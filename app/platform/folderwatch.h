#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace corvantis {

// Watches the folders a backup covers for any change, so that an hour in which nothing changed
// can go by without the engine walking them. On Linux this is inotify, one watch per folder;
// Windows would put ReadDirectoryChangesW on each root (or read the NTFS change journal) and
// macOS an FSEvents stream, behind this same class.
//
// A watch is armed afresh before each full backup and then only tells whether anything happened
// since. The first change ends it: its work is done, since the next pass must run anyway, and a
// busy folder costs nothing after its first write. An overflow of the kernel's queue, a watched
// folder unmounted or removed end it the same way. What the watch cannot cover makes it
// Unwatchable at once, so that every pass runs: more folders than half the watches the system
// grants one user (the rest is left to the person's other programs), or a network or FUSE file
// system inside the selection. A folder it may not read is left out, as the engine cannot read it
// either; a root that does not exist is left out too, since the caller compares which roots exist
// from one pass to the next.
//
// Any thread. The kernel's events are read on a thread of the watch's own, which sleeps in poll()
// until one comes, and report() reads what is queued before it answers, so a change made before
// the call is always in the answer. Nothing here throws.
class FolderWatch final {
public:
    enum class State {
        Unarmed,  // never armed, or disarmed
        Quiet,  // armed, and nothing happened since
        Changed,
        Overflowed,  // the kernel dropped events: what changed is unknown
        Unwatchable,
    };
    struct Report {
        State state = State::Unarmed;
        // For the log: the folder that changed, or what could not be watched.
        QString detail;
    };
    struct Scope {
        QStringList roots;
        // Folders whose contents the backup leaves out, compared without regard to case as the
        // engine compares its exclusions; changes inside them do not count.
        QStringList excluded_folders;
    };

    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Forgets the watch before and watches every folder under the roots; blocks while it walks them.
    void arm(const Scope& scope);
    Report report();
    void disarm();

private:
    class Inotify;
    std::unique_ptr<Inotify> watch_;
};

}  // namespace corvantis
