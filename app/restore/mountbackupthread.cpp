/*
 * Carries one mounted backup from start to end in a worker. It checks what the mount needs, starts
 * the engine, waits until the backup can be listed, then watches the mount until it is released,
 * goes away or the worker is stopped. A check that fails ends the run before the engine is
 * started. Another thread asks for the end through release(), which only sets two atomic flags and
 * wakes the pause; the unmounting itself happens in work().
 */
#include "restore/mountbackupthread.h"

#include "core/logger.h"
#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"
#include "restore/backupmount.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace corvantis {
namespace {

// The step of both short waits: for the engine to end and for the mount to appear.
constexpr std::chrono::milliseconds LOOK_AGAIN{100};
// An engine whose mount has gone ends by itself; this is how long it is given to.
constexpr std::chrono::seconds ENGINE_END_WAIT{5};
// How often a mount in place is looked at, for a release asked for or a mount gone.
constexpr std::chrono::seconds LOOK_AT_MOUNT{1};

// Whether the engine ends within `bound`; it is not asked to.
bool ends_within(EngineProcess& engine, std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound);
    while (!engine.has_exited()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(LOOK_AGAIN.count());
    }
    return true;
}

// Detaches whatever is still mounted and ends the engine that served it.
void end_mount(const QString& mount_point, EngineProcess& engine)
{
    if (is_mount_point(mount_point))
        unmount_fuse(mount_point, true);
    engine.terminate();
    engine.wait();
}

QString mount_log_file()
{
    return QDir(LOGS_PATH()).filePath(QStringLiteral("mount-output.txt"));
}

}  // namespace

MountBackupThread::MountBackupThread(qint64 computer_id, QString snapshot_id, QString mount_point)
    : Worker(QStringLiteral("mount backup thread"))
    , computer_id_(computer_id)
    , snapshot_id_(std::move(snapshot_id))
    , mount_point_(std::move(mount_point))
{
}

void MountBackupThread::release(bool even_in_use)
{
    // Stored before the request, because work() takes the request first and reads this flag after
    // it. Two calls before the next look count as one, with the later flag.
    release_even_in_use_ = even_in_use;
    release_requested_ = true;
    nudge_pause();
}

void MountBackupThread::work()
{
    Logger& logger = get_logger();
    // Comes first, so that a system without FUSE is reported without a folder being made or the
    // repository opened.
    if (const FuseAbsence absence = fuse_absence(); absence != FuseAbsence::None) {
        logger.error(QStringLiteral("Browsing a backup failed. ") + describe(absence));
        report(&MountBackupThread::failed, MountFailure::NoFuse, absence);
        return;
    }
    // The empty path asks for the top folder of the backup. An empty answer means that the id
    // cannot name a backup, and is caught before the mount point is touched.
    const QString top = mounted_path(mount_point_, snapshot_id_, QString());
    if (top.isEmpty()) {
        logger.error(QStringLiteral("Browsing a backup failed. Not a backup: ") + snapshot_id_);
        report(&MountBackupThread::failed, MountFailure::EngineFailed, FuseAbsence::None);
        return;
    }
    if (const Result prepared = prepare_mount_point(mount_point_); !prepared) {
        logger.error(QStringLiteral("Browsing a backup failed. ") + prepared.error());
        report(&MountBackupThread::failed, MountFailure::MountPointRefused, FuseAbsence::None);
        return;
    }
    // The failure is reported from the callback handed in, so the plain return below adds no
    // second report.
    const std::optional<OpenedRepository> opened
        = open_repository_for(*this, computer_id_, QStringLiteral("Browsing a backup failed."), [this] {
              report(&MountBackupThread::failed, MountFailure::NoRepository, FuseAbsence::None);
          });
    if (!opened)
        return;

    // A failure message points to this file, so output left by an earlier mount must not be taken
    // for this one's.
    QFile::remove(mount_log_file());
    std::unique_ptr<EngineProcess> engine = start_mount(opened->repository, mount_point_, mount_log_file());
    logger.info(QStringLiteral("Mounting the backup %1 at %2").arg(snapshot_id_, mount_point_));

    // The engine lists every backup below "ids" as soon as it serves, so a backup missing there
    // is not in the repository.
    const QString backups = QDir(mount_point_).filePath(QStringLiteral("ids"));
    const QDeadlineTimer deadline(MOUNT_WAIT);
    bool serving = false;
    while (!serving && !stopping() && !engine->has_exited() && !deadline.hasExpired()) {
        // A mount point alone is not enough: the engine must also answer for the folder of
        // backups.
        serving = is_mount_point(mount_point_) && QFileInfo(backups).isDir();
        if (!serving)
            pause(LOOK_AGAIN);
    }
    // Also reached when the worker was stopped or the time ran out. The engine may still be
    // running then, so mount and engine are both ended before the return.
    if (!serving || !QFileInfo(top).isDir()) {
        end_mount(mount_point_, *engine);
        if (!stopping()) {
            // Read after end_mount has waited for the engine; -1 is logged when there is no exit
            // code.
            logger.error(QStringLiteral("Browsing a backup failed. The engine did not serve it (exit status %1); "
                                        "its output is in %2")
                             .arg(engine->exit_code().value_or(-1))
                             .arg(mount_log_file()));
            report(&MountBackupThread::failed, MountFailure::EngineFailed, FuseAbsence::None);
        }
        return;
    }
    logger.info(QStringLiteral("The backup is mounted to be browsed."));
    // Past this point failed is not reported any more: a mount that goes away later just ends the
    // thread.
    report(&MountBackupThread::mounted, snapshot_id_);

    while (!stopping()) {
        // Either can go without the other: a dead engine may leave its mount point behind, and an
        // unmount from outside may leave the engine running. end_mount deals with both.
        if (engine->has_exited() || !is_mount_point(mount_point_)) {
            logger.info(QStringLiteral("The mounted backup went away."));
            end_mount(mount_point_, *engine);
            return;
        }
        // Takes and clears the request in one step, so that a release asked for during the unmount
        // below is kept for the next round.
        if (release_requested_.exchange(false)) {
            const Unmounting unmounting = unmount_fuse(mount_point_, release_even_in_use_);
            if (unmounting == Unmounting::Released) {
                // The engine is given the chance to end by itself once its mount is gone, and is
                // terminated only after ENGINE_END_WAIT. wait() follows in both cases.
                if (!ends_within(*engine, ENGINE_END_WAIT))
                    engine->terminate();
                engine->wait();
                logger.info(QStringLiteral("The mounted backup was released."));
                return;
            }
            logger.info(QStringLiteral("The mounted backup is still in use; it stays."));
            report(&MountBackupThread::in_use);
        }
        pause(LOOK_AT_MOUNT);
    }
    // Nobody can be asked any more: the mount goes now, or once whatever is inside has left it.
    const bool in_use = unmount_fuse(mount_point_, false) != Unmounting::Released;
    if (in_use && unmount_fuse(mount_point_, true) == Unmounting::Released)
        logger.info(QStringLiteral("The mounted backup was in use; it is detached and goes once nobody uses it."));
    else if (in_use)
        logger.error(QStringLiteral("The mounted backup could not be released: ") + mount_point_);
    // Needed whatever the two tries gave, since the engine still has to be ended; it detaches
    // again only if the path is still a mount point.
    end_mount(mount_point_, *engine);
    logger.info(QStringLiteral("The mounted backup was released."));
}

}  // namespace corvantis
