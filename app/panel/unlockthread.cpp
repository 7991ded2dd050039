#include "panel/unlockthread.h"

#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"

namespace corvantis {

UnlockThread::UnlockThread()
    : Worker(QStringLiteral("unlock thread"))
{
}

void UnlockThread::work()
{
    const RepositoryAccess repository = this_computer_repository(QStringLiteral("Unlock failed."));
    report(&UnlockThread::unlocked,
           repository.ready() && unlock_repo(repository.computer(), repository.password).succeeded());
}

}  // namespace corvantis
