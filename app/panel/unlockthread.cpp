#include "panel/unlockthread.h"

#include "engine/apirestic.h"
#include "panel/repositoryaccess.h"

namespace corvantis {

void UnlockThread::run()
{
    const std::optional<RepositoryAccess> repository = this_computer_repository();
    emit unlocked(repository && unlock_repo(repository->computer, repository->password).succeeded());
}

}  // namespace corvantis
