#include "panel/prunethread.h"

#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"

#include <QDir>

namespace corvantis {

PruneThread::PruneThread()
    : Worker(QStringLiteral("prune thread"))
{
}

void PruneThread::work()
{
    const RepositoryAccess repository = this_computer_repository(QStringLiteral("Prune failed."));
    if (!repository.ready()) {
        report(&PruneThread::pruned, false);
        return;
    }
    const bool pruned_ok = run_prune(repository.computer(), repository.password).succeeded();
    QDir(CACHE_PATH()).removeRecursively();
    report(&PruneThread::pruned, pruned_ok);
}

}  // namespace corvantis
