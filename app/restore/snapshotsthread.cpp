#include "restore/snapshotsthread.h"

#include "core/logger.h"
#include "engine/apirestic.h"
#include "service/api.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace corvantis {

SnapshotsThread::SnapshotsThread(QString username, QString password, qint64 computer_id)
    : StoppableThread(QStringLiteral("snapshots thread"))
    , username_(std::move(username))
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
    const ComputerFetch fetch = get_computer(computer_id_);
    if (stopping())
        return;
    if (!fetch.record) {
        get_logger().error(QStringLiteral("Snapshots thread failed. Could not get the computer: response code = %1")
                               .arg(fetch.status));
        emit loaded({}, false);
        return;
    }
    const FinishedRun run = list_snapshots(*fetch.record, password_);
    if (stopping())
        return;
    const std::optional<QList<QJsonObject>> snapshots
        = run.succeeded() ? sorted_snapshots(run.standard_output) : std::nullopt;
    if (!snapshots) {
        get_logger().error(QStringLiteral("Snapshots thread failed. The backups could not be listed: ")
                           + run.summary());
        emit loaded({}, false);
        return;
    }
    get_logger().info(QStringLiteral("Snapshots loaded."));
    emit loaded(*snapshots, true);
}

}  // namespace corvantis
