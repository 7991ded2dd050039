#pragma once

#include "core/worker.h"
#include "platform/fusemounts.h"

#include <QString>

#include <atomic>

namespace corvantis {

// Why a backup could not be browsed as a folder.
enum class MountFailure {
    NoFuse,  // the system offers no FUSE (platform/fusemounts.h says which part is missing)
    MountPointRefused,  // the mount point is someone else's, not empty, or still mounted
    NoRepository,  // no computer record, or the repository could not be opened
    EngineFailed,  // the engine ended, or did not serve the backup in time
};

// Serves the repository of a computer read-only as a folder (restore/backupmount.h) through the
// engine's mount, a worker (core/worker.h), for as long as it runs. It reports mounted once the
// backup `snapshot_id` can be listed there, or failed, never both; it ends, as a thread does, once
// the mount is released or has gone (the engine gave up, or someone else unmounted it). release()
// asks it to unmount: when something is still inside, it reports in_use and keeps serving, unless
// asked to release even then. A stop request (the program's end, logout, a termination signal)
// releases the mount even in use, since nobody can be asked any more, and logs it; nothing is
// reported then.
class MountBackupThread final : public Worker {
    Q_OBJECT
public:
    MountBackupThread(qint64 computer_id, QString snapshot_id, QString mount_point);

    // Any thread; returns at once.
    void release(bool even_in_use);

signals:
    void mounted(const QString& snapshot_id);
    void failed(corvantis::MountFailure failure, corvantis::FuseAbsence absence);
    void in_use();

protected:
    void work() override;

private:
    const qint64 computer_id_;
    const QString snapshot_id_;
    const QString mount_point_;
    std::atomic<bool> release_requested_{false};
    std::atomic<bool> release_even_in_use_{false};
};

// The longest wait for the engine to serve the backup: it reads the repository's index first.
constexpr std::chrono::seconds MOUNT_WAIT{120};

}  // namespace corvantis
