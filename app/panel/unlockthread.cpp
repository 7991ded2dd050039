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
    const RepositoryAccess repository = this_computer_repository(QStringLiteral("Unlock failed."));
    report(&UnlockThread::unlocked,
           repository.ready() && unlock_repo(repository.computer(), repository.password).succeeded());
}

}  // namespace corvantis
