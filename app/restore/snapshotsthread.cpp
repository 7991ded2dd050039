#include "restore/snapshotsthread.h"

#include "core/logger.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace corvantis {

SnapshotsThread::SnapshotsThread(std::optional<QString> password, qint64 computer_id)
    : Worker(QStringLiteral("snapshots thread"))
    , password_(std::move(password))
    , computer_id_(computer_id)
{
}

std::optional<QList<QJsonObject>> sorted_snapshots(const QByteArray& listing)
{
    const QJsonDocument document = QJsonDocument::fromJson(listing);
    if (!document.isArray())
        return std::nullopt;
    QList<QJsonObject> snapshots;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        snapshots.append(value.toObject());
    }
    std::stable_sort(snapshots.begin(), snapshots.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QStringLiteral("time")).toString() > b.value(QStringLiteral("time")).toString();
    });
    return snapshots;
}

void SnapshotsThread::work()
{
    const RepositoryAccess repository
        = repository_access(computer_id_, password_, QStringLiteral("Snapshots thread failed."));
    if (stopping())
        return;
    if (!repository.ready()) {
        report(&SnapshotsThread::loaded, QList<QJsonObject>(), false);
        return;
    }
    const FinishedRun run = list_snapshots(repository.computer(), repository.password);
    if (stopping())
        return;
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
