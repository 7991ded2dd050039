#include "restore/snapshotthread.h"

#include "core/logger.h"
#include "engine/apirestic.h"
#include "service/api.h"

#include <utility>

namespace corvantis {

SnapshotThread::SnapshotThread(QString username, QString password, QString snapshot_id, qint64 computer_id)
    : StoppableThread(QStringLiteral("snapshot thread"))
    , username_(std::move(username))
    , password_(std::move(password))
    , snapshot_id_(std::move(snapshot_id))
    , computer_id_(computer_id)
{
}

void SnapshotThread::work()
{
    const ComputerFetch fetch = get_computer(computer_id_);
    if (stopping())
        return;
    if (!fetch.record) {
        get_logger().error(
            QStringLiteral("Snapshot thread failed. Could not get the computer: response code = %1").arg(fetch.status));
        emit failed();
        return;
    }
    const FinishedRun run = list_files_in_snapshot(*fetch.record, password_, snapshot_id_);
    if (stopping())
        return;
    std::optional<FolderMap> tree;
    if (run.succeeded()) {
        QStringList lines = QString::fromUtf8(run.standard_output).split(QLatin1Char('\n'));
        // The first line describes the snapshot itself; the piece after the last line end is empty.
        lines = lines.size() < 2 ? QStringList() : lines.mid(1, lines.size() - 2);
        tree = prepare_lazy_tree(lines);
    }
    if (!tree) {
        get_logger().error(QStringLiteral("Snapshot load failed."));
        emit failed();
        return;
    }
    get_logger().info(QStringLiteral("Snapshot loaded."));
    emit loaded(std::make_shared<const FolderMap>(std::move(*tree)),
                fetch.record->value(QStringLiteral("name")).toString());
}

}  // namespace corvantis
