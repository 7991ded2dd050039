/*
 * Tells whether the cache folder holds an entry besides the client's folder maps, with hidden and
 * system entries counted as well.
 */
#include "engine/enginecache.h"

#include "core/paths.h"
#include "engine/foldermapstore.h"

#include <QDir>
#include <QFileInfo>

namespace corvantis {

bool restic_cache_ready()
{
    const QDir cache(CACHE_PATH());
    QStringList entries = cache.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    entries.removeAll(QFileInfo(FOLDER_MAPS_PATH()).fileName());
    return cache.exists() && !entries.isEmpty();
}

}  // namespace corvantis
