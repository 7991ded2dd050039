#include "panel/prunethread.h"

#include "core/paths.h"
#include "engine/apirestic.h"
#include "panel/repositoryaccess.h"

#include <QDir>

namespace corvantis {

void PruneThread::run()
{
    const std::optional<RepositoryAccess> repository = this_computer_repository();
    if (!repository) {
        emit pruned(false);
        return;
    }
    const bool pruned_ok = run_prune(repository->computer, repository->password).succeeded();
    QDir(CACHE_PATH()).removeRecursively();
    emit pruned(pruned_ok);
}

}  // namespace corvantis
