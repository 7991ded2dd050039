/*
 * Claims the repository for maintenance, opens it and removes its locks, in that order; the claim
 * lasts until work() returns.
 */
#include "panel/unlockthread.h"

#include "core/logger.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"
#include "engine/repositoryuse.h"

namespace corvantis {

UnlockThread::UnlockThread()
    : Worker(QStringLiteral("unlock thread"))
{
}

void UnlockThread::work()
{
    const RepositoryUse use(RepositoryUse::Mode::Maintenance,
                            [] { get_logger().info(QStringLiteral("Unlock waits until the backup pass has ended.")); });
    if (!use.granted())
        return;
    const std::optional<OpenedRepository> opened = open_this_computer_repository(QStringLiteral("Unlock failed."));
    // The && keeps the engine from running without an opened repository, and that case reports
    // false.
    report(&UnlockThread::unlocked, opened && unlock_repo(opened->repository).succeeded());
}

}  // namespace corvantis
