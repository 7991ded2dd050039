#include "engine/enginecache.h"

#include "core/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace corvantis {
namespace {

const QString FOLDER_MAPS = QStringLiteral("folder-maps");

}  // namespace

bool restic_cache_ready()
{
    const QDir cache(CACHE_PATH());
    QStringList entries = cache.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    entries.removeAll(FOLDER_MAPS);
    return cache.exists() && !entries.isEmpty();
}

QString FOLDER_MAPS_PATH()
{
    return QDir(CACHE_PATH()).filePath(FOLDER_MAPS);
}

void remove_folder_maps(std::optional<int> unused_days)
{
    QDir folder(FOLDER_MAPS_PATH());
    if (!unused_days) {
        folder.removeRecursively();
        return;
    }
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addDays(-*unused_days);
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (file.lastModified().toUTC() < oldest)
            QFile::remove(file.filePath());
    }
}

}  // namespace corvantis
