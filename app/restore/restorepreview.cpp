/*
 * Turns the lines of an engine dry run into a sorted list of file changes. add_line checks and
 * stores each record and collects the folders above its path; finish then sorts the records into
 * groups, reading times and sizes from the disk, and gives a RestorePreview that is only queried
 * afterwards. Grouping waits for finish because a path shows itself to be a folder only when
 * another record lies below it, so folders_ is complete only after the last line.
 */
#include "restore/restorepreview.h"

#include "restore/diskpath.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

#include <algorithm>

namespace corvantis {
namespace {

// When the file at `path` was last changed, from its status; nothing for no file there.
std::optional<QDateTime> changed_at(const QString& path)
{
    const std::optional<QByteArray> bytes = disk_path(path);
    struct stat status { };
    // lstat describes a symbolic link itself, not the file it points to.
    if (!bytes || lstat(bytes->constData(), &status) != 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

qint64 size_on_disk(const QString& path)
{
    const std::optional<QByteArray> bytes = disk_path(path);
    struct stat status { };
    return bytes && lstat(bytes->constData(), &status) == 0 ? qint64(status.st_size) : 0;
}

// Strictly above: with "/home/ab/x" chosen, "/home/ab" passes and "/home/a" does not, because of
// the added slash. The root has its own test, since adding a slash to it would give "//".
bool above_a_chosen_path(const QString& path, const QStringList& chosen)
{
    return std::any_of(chosen.begin(), chosen.end(),
                       [&path](const QString& top) { return top.startsWith(path + u'/') || path == u'/'; });
}

}  // namespace

RestorePreview::RestorePreview(QList<PlannedChange> changes, QStringList removed_folders, qsizetype unchanged)
    : changes_(std::move(changes))
    , removed_folders_(std::move(removed_folders))
    , unchanged_(unchanged)
{
    // std::sort is not stable, so the path settles equal sizes and gives one fixed order; matching
    // relies on the order to keep the largest files when it stops at its limit.
    std::sort(changes_.begin(), changes_.end(), [](const PlannedChange& a, const PlannedChange& b) {
        return a.size != b.size ? a.size > b.size : a.path < b.path;
    });
}

qsizetype RestorePreview::count(ChangeGroup group) const
{
    return std::count_if(changes_.begin(), changes_.end(),
                         [group](const PlannedChange& change) { return change.group == group; });
}

qint64 RestorePreview::bytes(ChangeGroup group) const
{
    qint64 total = 0;
    for (const PlannedChange& change : changes_) {
        if (change.group == group)
            total += change.size;
    }
    return total;
}

QList<PlannedChange> RestorePreview::matching(const QString& text, bool exact_copy, qsizetype limit) const
{
    QList<PlannedChange> found;
    for (const PlannedChange& change : changes_) {
        if (found.size() >= limit)
            break;
        if (change.group == ChangeGroup::Removed && !exact_copy)
            continue;
        if (text.isEmpty() || change.path.contains(text, Qt::CaseInsensitive))
            found << change;
    }
    return found;
}

bool RestorePreview::changes_anything(bool exact_copy) const
{
    return std::any_of(changes_.begin(), changes_.end(), [exact_copy](const PlannedChange& change) {
        return change.group != ChangeGroup::Removed || exact_copy;
    });
}

RestorePreviewReader::RestorePreviewReader(QStringList chosen, QDateTime backup_time)
    : chosen_(std::move(chosen))
    , backup_time_(std::move(backup_time))
{
}

bool RestorePreviewReader::add_line(QByteArrayView line)
{
    // Text that is not JSON gives an empty object, which fails the type test below and is passed
    // over like any other message.
    const QJsonObject record = QJsonDocument::fromJson(line.toByteArray()).object();
    if (record.value(QStringLiteral("message_type")).toString() != QLatin1String("verbose_status"))
        return true;
    const QString path = record.value(QStringLiteral("item")).toString();
    // Has to come before the lies_within test, which would refuse these folders and with them the
    // whole answer.
    if (above_a_chosen_path(path, chosen_))
        return true;
    if (!lies_within(path, chosen_))
        return false;
    // For "/a/b/c" this adds "/a/b" and "/a"; the root is left out because the loop ends at slash
    // 0.
    for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/', slash - 1))
        folders_.insert(path.left(slash));
    seen_.append(
        {path, record.value(QStringLiteral("size")).toInteger(), record.value(QStringLiteral("action")).toString()});
    return true;
}

RestorePreview RestorePreviewReader::finish()
{
    QList<PlannedChange> changes;
    QStringList removed_folders;
    qsizetype unchanged = 0;
    for (const Seen& seen : std::as_const(seen_)) {
        const bool folder = folders_.contains(seen.path);
        if (seen.action == QLatin1String("unchanged")) {
            ++unchanged;
        } else if (seen.action == QLatin1String("restored") && !folder) {
            changes.append({seen.path, seen.size, ChangeGroup::BroughtBack});
        } else if (seen.action == QLatin1String("updated") && !folder) {
            const std::optional<QDateTime> changed = changed_at(seen.path);
            // The comparison is strict: a file changed at the very moment of the backup, or one
            // whose time cannot be read, counts as Replaced.
            const bool newer = changed && *changed > backup_time_;
            changes.append({seen.path, seen.size, newer ? ChangeGroup::NewerOnDisk : ChangeGroup::Replaced});
        } else if (seen.action == QLatin1String("deleted")) {
            if (folder)
                removed_folders.append(seen.path);
            else
                changes.append({seen.path, size_on_disk(seen.path), ChangeGroup::Removed});
        }
    }
    // Leaves the reader empty, so a second call without new lines would give an empty preview.
    seen_.clear();
    folders_.clear();
    return RestorePreview(std::move(changes), std::move(removed_folders), unchanged);
}

}  // namespace corvantis
