#include "engine/enginecache.h"

#include "core/paths.h"

#include <QDir>

namespace corvantis {

bool restic_cache_ready()
{
    const QDir cache(CACHE_PATH());
    return cache.exists()
        && !cache.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

}  // namespace corvantis
