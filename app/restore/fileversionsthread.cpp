#include "restore/fileversionsthread.h"

#include "core/logger.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"
#include "engine/restorefilter.h"

#include <QThread>

#include <utility>
#include <vector>

namespace corvantis {

FileVersionsThread::FileVersionsThread(qint64 computer_id, QString path, QList<BackupOfFile> backups)
    : Worker(QStringLiteral("file versions thread"))
    , computer_id_(computer_id)
    , path_(std::move(path))
    , backups_(std::move(backups))
{
}

void FileVersionsThread::work()
{
    const std::optional<OpenedRepository> opened = open_repository_for(
        *this, computer_id_, QStringLiteral("File versions failed."), [this] { report(&FileVersionsThread::failed); });
    if (!opened)
        return;
    // The runs go side by side and are read one after the other: each writes a few hundred bytes a
    // backup that holds the file, and one that filled its pipe before its turn would only wait.
    std::vector<std::unique_ptr<EngineProcess>> children;
    for (const QStringList& backups : version_searches(backups_, QThread::idealThreadCount()))
        children.push_back(start_finding(opened->repository, include_pattern(path_), backups));
    QList<QByteArray> answers;
    int exit_code = 0;
    for (const std::unique_ptr<EngineProcess>& child : children) {
        QByteArray& answer = answers.emplace_back();
        while (const std::optional<QByteArray> line = child->read_line())
            answer += *line + '\n';
        const int child_exit = child->started() ? child->wait() : -1;
        if (exit_code == 0)
            exit_code = child_exit;
    }
    if (stopping())
        return;
    const std::optional<QList<FileVersion>> versions
        = exit_code == 0 ? file_versions(backups_, answers, path_) : std::nullopt;
    if (!versions) {
        get_logger().error(QStringLiteral("File versions failed: the engine ended with %1.").arg(exit_code));
        report(&FileVersionsThread::failed);
        return;
    }
    get_logger().info(QStringLiteral("File versions found."));
    report(&FileVersionsThread::found, *versions);
}

}  // namespace corvantis
