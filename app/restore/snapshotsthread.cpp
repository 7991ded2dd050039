/*
 * Fetches the engine's snapshot listing for one computer and hands it on sorted. A failed run and
 * output that cannot be parsed end in the same report, while an empty listing counts as a success.
 */
#include "restore/snapshotsthread.h"

#include "core/jsonobjects.h"
#include "core/logger.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"

#include <algorithm>
#include <utility>

namespace corvantis {

SnapshotsThread::SnapshotsThread(qint64 computer_id)
    : Worker(QStringLiteral("snapshots thread"))
    , computer_id_(computer_id)
{
}

std::optional<QList<QJsonObject>> sorted_snapshots(const QByteArray& listing)
{
    std::optional<QList<QJsonObject>> snapshots = json_objects(listing);
    if (!snapshots)
        return std::nullopt;
    // ISO times sort as text: "2024-05-02T08:00" comes before "2024-05-01T09:00". A record without
    // a `time` reads as empty text and goes last.
    std::stable_sort(snapshots->begin(), snapshots->end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QStringLiteral("time")).toString() > b.value(QStringLiteral("time")).toString();
    });
    return snapshots;
}

void SnapshotsThread::work()
{
    const std::optional<OpenedRepository> opened
        = open_repository_for(*this, computer_id_, QStringLiteral("Snapshots thread failed."),
                              [this] { report(&SnapshotsThread::loaded, QList<QJsonObject>(), false); });
    if (!opened)
        return;
    const FinishedRun run = list_snapshots(opened->repository);
    // Comes before the result is looked at, so a stopped worker neither logs nor reports a
    // failure.
    if (stopping())
        return;
    // Output is parsed only after a successful run; an empty optional below therefore stands for
    // either failure.
    const std::optional<QList<QJsonObject>> snapshots
        = run.succeeded() ? sorted_snapshots(run.standard_output) : std::nullopt;
    if (!snapshots) {
        get_logger().error(QStringLiteral("Snapshots thread failed. The backups could not be listed: ")
                           + run.summary());
        report(&SnapshotsThread::loaded, QList<QJsonObject>(), false);
        return;
    }
    get_logger().info(QStringLiteral("Snapshots loaded."));
    report(&SnapshotsThread::loaded, *snapshots, true);
}

}  // namespace corvantis
