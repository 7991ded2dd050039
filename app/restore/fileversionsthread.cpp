#include "restore/fileversionsthread.h"

#include "core/logger.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"
#include "engine/restorefilter.h"

#include <utility>

namespace corvantis {

FileVersionsThread::FileVersionsThread(std::optional<QString> password, qint64 computer_id, QString path,
                                       QList<BackupOfFile> backups)
    : Worker(QStringLiteral("file versions thread"))
    , password_(std::move(password))
    , computer_id_(computer_id)
    , path_(std::move(path))
    , backups_(std::move(backups))
{
}

void FileVersionsThread::work()
{
    const RepositoryAccess repository
        = repository_access(computer_id_, password_, QStringLiteral("File versions failed."));
    if (stopping())
        return;
    if (!repository.ready()) {
        report(&FileVersionsThread::failed);
        return;
    }
    const std::unique_ptr<EngineProcess> child = start_finding(repository.computer(), repository.password,
                                                               include_pattern(path_), backups_to_search(backups_));
    QByteArray answer;
    while (const std::optional<QByteArray> line = child->read_line())
        answer += *line + '\n';
    const int exit_code = child->started() ? child->wait() : -1;
    if (stopping())
        return;
    const std::optional<QList<FileVersion>> versions
        = exit_code == 0 ? file_versions(backups_, answer, path_) : std::nullopt;
    if (!versions) {
        get_logger().error(QStringLiteral("File versions failed: the engine ended with %1.").arg(exit_code));
        report(&FileVersionsThread::failed);
        return;
    }
    get_logger().info(QStringLiteral("File versions found."));
    report(&FileVersionsThread::found, *versions);
}

}  // namespace corvantis
