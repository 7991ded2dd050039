/*
 * Prunes this computer's repository on a worker thread and then empties the local cache.
 */
#include "panel/prunethread.h"

#include "core/logger.h"
#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"
#include "engine/repositoryuse.h"

#include <QDir>

namespace corvantis {

PruneThread::PruneThread()
    : Worker(QStringLiteral("prune thread"))
{
}

void PruneThread::work()
{
    // Held until work() returns, so the engine's run and the cache's removal both fall within it.
    const RepositoryUse use(RepositoryUse::Mode::Maintenance,
                            [] { get_logger().info(QStringLiteral("Prune waits until the backup pass has ended.")); });
    if (!use.granted())
        return;
    const std::optional<OpenedRepository> opened = open_this_computer_repository(QStringLiteral("Prune failed."));
    if (!opened) {
        report(&PruneThread::pruned, false);
        return;
    }
    // The outcome is kept first, so that removing the cache cannot change what is reported.
    const bool pruned_ok = run_prune(opened->repository).succeeded();
    QDir(CACHE_PATH()).removeRecursively();
    report(&PruneThread::pruned, pruned_ok);
}

}  // namespace corvantis
