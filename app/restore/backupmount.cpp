#include "restore/backupmount.h"

#include "core/atomicfile.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/runtimefolder.h"
#include "engine/snapshotid.h"
#include "platform/fusemounts.h"

#include <QDir>
#include <QFileInfo>

namespace corvantis {
namespace {

// The engine names each backup's folder below "ids" by the short form of its id.
constexpr int MOUNTED_ID_LENGTH = 8;

}  // namespace

QString BACKUP_MOUNT_PATH()
{
    if (const std::optional<QString> runtime = private_runtime_folder())
        return QDir(program_runtime_folder(*runtime)).filePath(QStringLiteral("backup-") + home_folder_key());
    return QDir(TMP_PATH()).filePath(QStringLiteral("backup"));
}

Result prepare_mount_point(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return Result::failure(QStringLiteral("The mount point is not a folder: ") + folder);
    if (is_mount_point(folder))
        return Result::failure(QStringLiteral("Something is still mounted at the mount point: ") + folder);
    if (!info.exists()) {
        if (!make_private_folder(QFileInfo(folder).absolutePath()) || !QDir().mkdir(folder, PRIVATE_FOLDER))
            return Result::failure(QStringLiteral("The mount point could not be made: ") + folder);
        return Result::success();
    }
    if (!private_to_user(info))
        return Result::failure(QStringLiteral("The mount point belongs to someone else or is open to others: ")
                               + folder);
    if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return Result::failure(QStringLiteral("The mount point is not empty: ") + folder);
    return Result::success();
}

QString mounted_path(const QString& mount_point, const QString& snapshot_id, const QString& path)
{
    if (!is_snapshot_id(snapshot_id) || snapshot_id.size() < MOUNTED_ID_LENGTH)
        return QString();
    const QString top = QDir(mount_point).filePath(QStringLiteral("ids/") + snapshot_id.left(MOUNTED_ID_LENGTH));
    const QString inside = QDir::cleanPath(top + QLatin1Char('/') + path);
    if (inside != top && !inside.startsWith(top + QLatin1Char('/')))
        return QString();
    return inside;
}

void release_left_mount()
{
    const QString folder = BACKUP_MOUNT_PATH();
    if (!is_mount_point(folder))
        return;
    Logger& logger = get_logger();
    if (unmount_fuse(folder, true) == Unmounting::Released)
        logger.info(QStringLiteral("A backup mounted by an instance that was killed was released: ") + folder);
    else
        logger.error(QStringLiteral("A backup mounted by an instance that was killed could not be released: ")
                     + folder);
}

}  // namespace corvantis
