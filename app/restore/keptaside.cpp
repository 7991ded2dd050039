/*
 * Moves files out of a restore's way by renaming them into one dated folder, and renames them back
 * on request. The constructor settles that folder once, as text for the person and as bytes for
 * the system calls. move_aside maps a path below it, and put_back reverses the mapping from the
 * recorded bytes. moved_ and moved_bytes_ run in parallel: one index must mean the same file in
 * both, so they change together.
 */
#include "restore/keptaside.h"

#include "restore/diskpath.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {
namespace {

QString parent_of(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Climbs from the first file's folder until it holds all paths, then on out of any folder that is
// going. For /home/a/x/1 and /home/a/y/2 it gives /home/a, or /home when /home/a is going.
QString deepest_shared_folder(const QStringList& paths, const QStringList& going)
{
    if (paths.isEmpty())
        return QStringLiteral("/");
    QString shared = parent_of(paths.first());
    for (const QString& path : paths) {
        // The added slash keeps /home/ab from counting as a path below /home/a.
        while (shared != u'/' && !path.startsWith(shared + u'/'))
            shared = parent_of(shared);
    }
    const auto inside_going = [&going](const QString& folder) {
        return std::any_of(going.begin(), going.end(),
                           [&folder](const QString& gone) { return folder == gone || folder.startsWith(gone + u'/'); });
    };
    while (shared != u'/' && inside_going(shared))
        shared = parent_of(shared);
    return shared;
}

// Must run straight after the failed call, before another one overwrites errno.
QString system_error()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Makes the folders above `path`, as bytes.
bool make_folders_above(const QByteArray& path)
{
    // Starting at 1 skips the leading slash, and the last component is not made: /a/b/c makes /a
    // and /a/b.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        if (mkdir(path.left(slash).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

}  // namespace

// place_ must stay declared before place_bytes_, which is built from it. If the place has no bytes
// on disk, kept_bytes refuses every path.
KeptAside::KeptAside(const QStringList& paths, const QStringList& going, const QDateTime& now)
    : place_(deepest_shared_folder(paths, going))
    , place_bytes_(disk_path(place_).value_or(QByteArray()))
{
    const QString name = QStringLiteral("Kept by Corvantis ") + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    folder_ = place_ == u'/' ? u'/' + name : place_ + u'/' + name;
    folder_bytes_ = (place_ == u'/' ? QByteArray() : place_bytes_) + '/' + QFile::encodeName(name);
}

QByteArray KeptAside::kept_bytes(const QString& path) const
{
    const std::optional<QByteArray> bytes = disk_path(path);
    // The root becomes an empty prefix, so that the slash added after it is not doubled.
    const QByteArray prefix = place_ == u'/' ? QByteArray() : place_bytes_;
    if (!bytes || place_bytes_.isEmpty() || !bytes->startsWith(prefix + '/'))
        return QByteArray();
    return folder_bytes_ + bytes->mid(prefix.size());
}

QString KeptAside::move_aside(const QString& path)
{
    const std::optional<QByteArray> from = disk_path(path);
    const QByteArray to = kept_bytes(path);
    if (!from || to.isEmpty())
        return QStringLiteral("no single file on disk is named so");
    if (!make_folders_above(to) || rename(from->constData(), to.constData()) != 0)
        return system_error();
    moved_ << path;
    moved_bytes_ << to;
    return QString();
}

QString KeptAside::put_back(const QString& path)
{
    // The kept copy was named after the file when it moved; the file itself may be gone by now.
    const qsizetype index = moved_.indexOf(path);
    if (index < 0)
        return QStringLiteral("the file was not moved aside");
    const QByteArray& kept = moved_bytes_.at(index);
    const QByteArray to = (place_ == u'/' ? QByteArray() : place_bytes_) + kept.mid(folder_bytes_.size());
    if (!make_folders_above(to) || rename(kept.constData(), to.constData()) != 0)
        return system_error();
    moved_.removeAt(index);
    // The reference kept points into this list, so it must not be used from here on.
    moved_bytes_.removeAt(index);
    return QString();
}

void KeptAside::discard()
{
    // FTW_DEPTH visits a folder after its contents, so it is empty when its turn comes; FTW_PHYS
    // keeps the walk from following symbolic links.
    nftw(
        folder_bytes_.constData(),
        [](const char* entry, const struct stat*, int, FTW*) {
            std::remove(entry);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
    moved_.clear();
    moved_bytes_.clear();
}

void KeptAside::remove_if_empty()
{
    nftw(
        folder_bytes_.constData(),
        [](const char* entry, const struct stat* status, int, FTW*) {
            // rmdir fails on a folder that still holds something, so only empty ones go, innermost
            // first. The result is 0 either way, which lets the walk go on.
            return S_ISDIR(status->st_mode) ? (rmdir(entry), 0) : 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace corvantis
