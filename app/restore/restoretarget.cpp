/*
 * Works out where restored files end up below a target folder, and whether something is already
 * there. Both questions reduce the chosen paths to the covering ones and then append the full
 * backup path to the target.
 */
#include "restore/restoretarget.h"

#include "engine/restorefilter.h"

#include <QDir>
#include <QFileInfo>

namespace corvantis {
namespace {

// "/mnt/out" and "/home/a" join with a doubled slash, which cleanPath reduces to
// "/mnt/out/home/a".
QString below(const QString& target, const QString& path)
{
    return QDir::cleanPath(target + QLatin1Char('/') + path);
}

QString parent_of(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Compares whole names, so "/home/a" and "/home/ab" share "/home". The list must not be empty, as
// first() is read at once.
QString common_folder(const QStringList& paths)
{
    QStringList shared = paths.first().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& path : paths) {
        const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        qsizetype same = 0;
        while (same < shared.size() && same < components.size() && shared.at(same) == components.at(same))
            ++same;
        shared = shared.mid(0, same);
    }
    return QLatin1Char('/') + shared.join(QLatin1Char('/'));
}

}  // namespace

QString restored_place(const QString& target, const QStringList& paths, const FolderMap* map)
{
    const QStringList covering = covering_paths(paths);
    if (covering.isEmpty())
        return QDir::cleanPath(target);
    if (covering.size() == 1) {
        const QString& path = covering.first();
        // Without a map a folder cannot be told from a file, so the parent is used.
        return below(target, map && map->is_folder(path) ? path : parent_of(path));
    }
    // Paths that do not hold one another share a folder strictly above each of them.
    QStringList parents;
    for (const QString& path : covering)
        parents << parent_of(path);
    return below(target, common_folder(parents));
}

bool target_holds_restored_files(const QString& target, const QStringList& paths, const FolderMap* map)
{
    // For the whole backup only the map can name the top entries to look for.
    if (paths.isEmpty() && !map)
        return false;
    const QStringList covering = paths.isEmpty() ? map->children(u"/") : covering_paths(paths);
    for (const QString& path : covering) {
        const QFileInfo there(below(target, path));
        // exists() follows links, so a link with a missing target is caught by isSymLink().
        if (!there.exists() && !there.isSymLink())
            continue;
        // An empty folder does not count; a file or a folder holding anything, hidden entries
        // included, does.
        if (!there.isDir()
            || !QDir(there.filePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            return true;
    }
    return false;
}

}  // namespace corvantis
