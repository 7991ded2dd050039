#include "restore/snapshotthread.h"

#include "core/logger.h"
#include "engine/apirestic.h"
#include "engine/foldermapstore.h"
#include "engine/repositoryaccess.h"

#include <string_view>
#include <utility>

namespace corvantis {
namespace {

// Takes the engine's file list in while the engine writes it, so that the whole output is never
// held at once. The first line describes the snapshot itself. A line that is not a node makes the
// rest worthless: the engine is ended at once rather than left to list a tree nobody will see. A
// last line without a line end is taken like any other, since only an engine that fails leaves a
// line cut short, and then its exit status fails the load anyway.
std::optional<FolderMap> read_listing(EngineProcess& child)
{
    FolderMapBuilder builder;
    bool first = true;
    while (const std::optional<QByteArray> line = child.read_line()) {
        if (std::exchange(first, false))
            continue;
        if (!builder.add_line(std::string_view(line->constData(), std::size_t(line->size())))) {
            child.terminate();
            child.wait();
            return std::nullopt;
        }
    }
    if (child.wait() != 0)
        return std::nullopt;
    return builder.finish();
}

}  // namespace

SnapshotThread::SnapshotThread(QString snapshot_id, qint64 computer_id)
    : Worker(QStringLiteral("snapshot thread"))
    , snapshot_id_(std::move(snapshot_id))
    , computer_id_(computer_id)
{
}

void SnapshotThread::work()
{
    const std::optional<OpenedRepository> opened = open_repository_for(
        *this, computer_id_, QStringLiteral("Snapshot thread failed."), [this] { report(&SnapshotThread::failed); });
    if (!opened)
        return;
    std::optional<FolderMap> tree = read_kept_folder_map(computer_id_, snapshot_id_);
    const bool listed = !tree;
    if (listed) {
        const std::unique_ptr<EngineProcess> child = start_listing_files(opened->repository, snapshot_id_);
        tree = read_listing(*child);
        if (stopping())
            return;
        if (!tree) {
            get_logger().error(QStringLiteral("Snapshot load failed."));
            report(&SnapshotThread::failed);
            return;
        }
    }
    const auto map = std::make_shared<const FolderMap>(std::move(*tree));
    get_logger().info(QStringLiteral("Snapshot loaded."));
    report(&SnapshotThread::loaded, map, opened->computer.name);
    // Kept once the tree is on its way to the screen: for a large backup the writing takes a
    // moment nobody needs to wait for.
    if (listed)
        keep_folder_map(computer_id_, snapshot_id_, *map);
}

}  // namespace corvantis
