/*
 * Fetches one version of a file in a worker and reports the file or a failure. The steps build on
 * each other: name the place, open the repository, make the folder, let the engine write a part
 * file, rename it, seal it. Since only the rename gives the file its final name, a half-written
 * version does not appear there.
 */
#include "restore/openversionthread.h"

#include "core/logger.h"
#include "engine/apirestic.h"
#include "engine/repositoryaccess.h"
#include "restore/openedversions.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace corvantis {

OpenVersionThread::OpenVersionThread(qint64 computer_id, QString snapshot_id, QString path)
    : Worker(QStringLiteral("open version thread"))
    , computer_id_(computer_id)
    , snapshot_id_(std::move(snapshot_id))
    , path_(std::move(path))
{
}

void OpenVersionThread::work()
{
    Logger& logger = get_logger();
    const QString file = opened_version_path(snapshot_id_, path_);
    if (file.isEmpty()) {
        logger.error(QStringLiteral("Open failed. No file to put this version in: ") + snapshot_id_);
        report(&OpenVersionThread::failed);
        return;
    }
    if (QFileInfo::exists(file)) {
        report(&OpenVersionThread::opened, file);
        return;
    }
    const std::optional<OpenedRepository> opened = open_repository_for(
        *this, computer_id_, QStringLiteral("Open failed."), [this] { report(&OpenVersionThread::failed); });
    if (!opened)
        return;
    if (const Result prepared = prepare_opened_version(file); !prepared) {
        logger.error(QStringLiteral("Open failed. ") + prepared.error());
        report(&OpenVersionThread::failed);
        return;
    }
    // Two workers may fetch the same version at once (Open and Compare): each writes its own part,
    // and the first whole one takes the place.
    const QString part = QStringLiteral("%1.%2.part").arg(file).arg(quintptr(this), 0, 16);
    // A later worker can be given the same address and so the same part name, so a leftover is
    // cleared first.
    QFile::remove(part);
    const FinishedRun run = dump_file(opened->repository, snapshot_id_, path_, part);
    // A stopped worker reports nothing and drops its part, which may be incomplete.
    if (stopping()) {
        QFile::remove(part);
        return;
    }
    // Another worker finished first. Its file stays and this part goes, since QFile::rename does
    // not replace an existing file.
    if (run.succeeded() && QFileInfo::exists(file)) {
        QFile::remove(part);
        report(&OpenVersionThread::opened, file);
        return;
    }
    // A failed run and a failed rename both end here, and the part is removed so that nothing
    // stays beside the place.
    if (!run.succeeded() || !QFile::rename(part, file)) {
        logger.error(QStringLiteral("Open failed. The engine did not write the version: ") + run.summary());
        QFile::remove(part);
        report(&OpenVersionThread::failed);
        return;
    }
    // A failed seal is only logged: the file is whole by now and is still reported as opened.
    if (const Result sealed = seal_opened_version(file); !sealed)
        logger.error(sealed.error());
    logger.info(QStringLiteral("A version was put on disk to be opened: ") + file);
    report(&OpenVersionThread::opened, file);
}

}  // namespace corvantis
