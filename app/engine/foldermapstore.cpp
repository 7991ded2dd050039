/*
 * Keeps folder maps as files in a cache folder, one per computer and snapshot, and reads them
 * back. Reading and writing take the file name from the same function, so an id it refuses is
 * neither read nor written. A file's modification time serves as its time of last use: a
 * successful read renews it, and both the size limit and the clean-up by age go by it.
 */
#include "engine/foldermapstore.h"

#include "core/atomicfile.h"
#include "core/logger.h"
#include "core/paths.h"
#include "engine/snapshotid.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace corvantis {
namespace {

// Goes from the file used longest ago towards the newest until the rest fits: with 300, 200 and
// 100 bytes, oldest first, and a limit of 350, only the first goes. A file that cannot be removed
// still counts, so the next one is tried as well.
void drop_oldest(qint64 byte_limit)
{
    QFileInfoList files
        = QDir(FOLDER_MAPS_PATH()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& file : files)
        total += file.size();
    for (const QFileInfo& file : files) {
        if (total <= byte_limit)
            break;
        if (QFile::remove(file.filePath()))
            total -= file.size();
    }
}

}  // namespace

QString FOLDER_MAPS_PATH()
{
    return QDir(CACHE_PATH()).filePath(QStringLiteral("folder-maps"));
}

QString kept_folder_map_path(qint64 computer_id, const QString& snapshot_id)
{
    if (!is_snapshot_id(snapshot_id))
        return QString();
    return QDir(FOLDER_MAPS_PATH())
        .filePath(QString::number(computer_id) + u'-' + snapshot_id + QStringLiteral(".map"));
}

std::optional<FolderMap> read_kept_folder_map(qint64 computer_id, const QString& snapshot_id)
{
    const QString path = kept_folder_map_path(computer_id, snapshot_id);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    std::optional<FolderMap> map;
    if (private_to_user(QFileInfo(path)) && private_to_user(QFileInfo(FOLDER_MAPS_PATH()))
        && file.open(QIODevice::ReadOnly)) {
        // Mapped rather than read: the map is built straight from the system's cached pages.
        if (const uchar* bytes = file.size() > 0 ? file.map(0, file.size()) : nullptr) {
            // from_bytes() decodes into arrays of its own, so the map outlives the unmapping
            // below.
            map = FolderMap::from_bytes(QByteArrayView(bytes, file.size()));
            file.unmap(const_cast<uchar*>(bytes));
        }
    }
    if (!map) {
        get_logger().info(QStringLiteral("A kept folder map was not usable and is listed again: ") + path);
        file.close();
        QFile::remove(path);
        return std::nullopt;
    }
    // Used now: the last to go when the folder is full.
    file.close();
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return map;
}

void keep_folder_map(qint64 computer_id, const QString& snapshot_id, const FolderMap& map, qint64 byte_limit)
{
    const QString path = kept_folder_map_path(computer_id, snapshot_id);
    if (path.isEmpty())
        return;
    // A folder that cannot be made shows as the write's failure.
    static_cast<void>(make_private_folder(FOLDER_MAPS_PATH()));
    const Result written = write_file_atomically(path, map.to_bytes(), PRIVATE_FILE);
    if (!written) {
        get_logger().info(QStringLiteral("A folder map could not be kept: ") + written.error());
        return;
    }
    // Runs after the write so that the new file counts towards the limit; a map larger than the
    // limit by itself is removed again here.
    drop_oldest(byte_limit);
}

void remove_folder_maps(std::optional<int> unused_days)
{
    QDir folder(FOLDER_MAPS_PATH());
    if (!unused_days) {
        folder.removeRecursively();
        return;
    }
    // A file last used exactly at this moment stays; only older ones go.
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addDays(-*unused_days);
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (file.lastModified().toUTC() < oldest)
            QFile::remove(file.filePath());
    }
}

}  // namespace corvantis
