/*
 * Turns engine paths into the bytes that name files on disk, and checks that a path stays within a
 * chosen set. A path with U+FFFD is resolved from the root down, one component at a time, because
 * the bytes found so far name the folder in which entry_reading_as() looks for the next.
 * lies_within() works on text alone.
 */
#include "restore/diskpath.h"

#include <QFile>

#include <dirent.h>

namespace corvantis {
namespace {

// The one entry of `folder` whose name reads as `name`.
std::optional<QByteArray> entry_reading_as(const QByteArray& folder, const QString& name)
{
    DIR* listing = opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!listing)
        return std::nullopt;
    std::optional<QByteArray> found;
    int matches = 0;
    while (const dirent* entry = readdir(listing)) {
        const QByteArray bytes(entry->d_name);
        if (QString::fromUtf8(bytes) == name) {
            found = bytes;
            ++matches;
        }
    }
    closedir(listing);
    return matches == 1 ? found : std::nullopt;
}

}  // namespace

std::optional<QByteArray> disk_path(const QString& engine_path)
{
    if (!engine_path.contains(QChar::ReplacementCharacter))
        return QFile::encodeName(engine_path);
    QByteArray path;
    for (const QString& name : engine_path.split(u'/', Qt::SkipEmptyParts)) {
        if (!name.contains(QChar::ReplacementCharacter)) {
            path += '/' + name.toUtf8();
            continue;
        }
        const std::optional<QByteArray> entry = entry_reading_as(path, name);
        if (!entry)
            return std::nullopt;
        path += '/' + *entry;
    }
    return path;
}

bool lies_within(const QString& path, const QStringList& chosen)
{
    if (!path.startsWith(u'/'))
        return false;
    for (const QStringView name : QStringView(path).mid(1).split(u'/')) {
        // This also turns down "/" alone and a path with a slash at its end, since both split into
        // an empty component.
        if (name.isEmpty() || name == u"." || name == u"..")
            return false;
    }
    if (chosen.isEmpty())
        return true;
    for (const QString& top : chosen) {
        // The added slash keeps "/home/a" from taking in "/home/ab".
        if (top == QLatin1String("/") || path == top || path.startsWith(top + u'/'))
            return true;
    }
    return false;
}

}  // namespace corvantis
