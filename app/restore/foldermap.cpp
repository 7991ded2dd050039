/*
 * Builds a tree of paths from JSON lines and answers questions about it.
 * FolderMapBuilder::add_line() records each path with those of its ancestors not yet known, and
 * finish() turns that record into a table from parent to children, leaving the builder empty for
 * another round. Apart from the root, a path counts as a folder only by having children in that
 * table.
 */
#include "restore/foldermap.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

namespace corvantis {
namespace {

// Cuts at the last slash: "/a/b" gives "/a", while "/a", with its slash at 0, gives "/".
QString parent_of(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

struct FolderMap::Data {
    // Keys and values are full paths, and apart from the root only paths with children have an
    // entry.
    QHash<QString, QStringList> children;
    QStringList order;
};

struct FolderMapBuilder::State {
    // Used as a set: only the keys matter.
    QHash<QString, bool> known;
    QStringList order;
};

FolderMap::FolderMap()
    : data_(std::make_unique<Data>())
{
}
FolderMap::~FolderMap() = default;
// A map that was moved from holds no data, so it may only be assigned to or destroyed.
FolderMap::FolderMap(FolderMap&&) noexcept = default;
FolderMap& FolderMap::operator=(FolderMap&&) noexcept = default;

QStringList FolderMap::children(QStringView path) const
{
    return data_->children.value(path.toString());
}

bool FolderMap::is_folder(QStringView path) const
{
    return path == u"/" || data_->children.contains(path.toString());
}

qsizetype FolderMap::node_count() const
{
    return data_->order.size();
}

qsizetype FolderMap::memory_bytes() const
{
    qsizetype bytes = 0;
    // A rough figure from the characters alone: two bytes each, with every path counted twice, so
    // "/a/b" adds 16.
    for (const QString& path : data_->order)
        bytes += 2 * path.size() * 2;
    return bytes;
}

FolderMap::Matches FolderMap::search(QStringView text, qsizetype limit) const
{
    Matches matches;
    if (text.isEmpty())
        return matches;
    for (const QString& path : data_->order) {
        // Only the last component is searched, so "doc" finds "/x/Docs" but not "/Docs/x".
        if (QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1).contains(text, Qt::CaseInsensitive)) {
            if (matches.paths.size() < limit)
                matches.paths.append(path);
            // Counting goes on past the limit, so the total tells how many matches the list leaves
            // out.
            ++matches.total;
        }
    }
    return matches;
}

FolderMapBuilder::FolderMapBuilder()
    : state_(std::make_unique<State>())
{
}
FolderMapBuilder::~FolderMapBuilder() = default;

bool FolderMapBuilder::add_line(std::string_view line)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(line.data(), qsizetype(line.size())));
    const QJsonValue path_value = document.object().value(QStringLiteral("path"));
    if (!document.isObject() || !path_value.isString() || !path_value.toString().startsWith(QLatin1Char('/')))
        return false;
    QString path = path_value.toString();
    // Stops at the first known path, whose ancestors were recorded along with it. After "/a/b/c"
    // has added itself, "/a/b" and "/a", the line "/a/b/d" adds only itself.
    while (path != QLatin1String("/") && !state_->known.contains(path)) {
        state_->known.insert(path, true);
        state_->order.append(path);
        path = parent_of(path);
    }
    return true;
}

FolderMap FolderMapBuilder::finish()
{
    FolderMap map;
    map.data_->children.insert(QStringLiteral("/"), {});
    for (const QString& path : std::as_const(state_->order))
        map.data_->children[parent_of(path)].append(path);
    map.data_->order = state_->order;
    state_ = std::make_unique<State>();
    return map;
}

std::optional<FolderMap> prepare_lazy_tree(const QStringList& lines)
{
    FolderMapBuilder builder;
    for (const QString& line : lines) {
        // Must outlive the call below, as the string_view only points into it.
        const QByteArray bytes = line.toUtf8();
        if (!builder.add_line(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
            return std::nullopt;
    }
    return builder.finish();
}

}  // namespace corvantis
