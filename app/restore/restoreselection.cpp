#include "restore/restoreselection.h"

#include "engine/restorefilter.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <string>
#include <vector>

namespace corvantis {
namespace {

struct Entry {
    std::u32string name;
    bool ticked;
};

// A bracket may hold letters and digits alone: every other character either means something
// inside one on some system ("]", "-", "^", "\"), or is changed where a pattern file holds it
// ("$", blanks).
bool joins_brackets(char32_t character)
{
    return QChar::isLetterOrNumber(character);
}

// QString::fromUcs4 takes a U+FEFF at the start for a byte order mark and drops it, and a name
// of U+FEFF alone would leave a pattern of its folder.
QString text_of(const char32_t* characters, qsizetype count)
{
    QString text;
    text.reserve(count);
    for (qsizetype at = 0; at < count; ++at) {
        const char32_t character = characters[at];
        if (QChar::requiresSurrogates(character))
            text.append(QChar(QChar::highSurrogate(character))).append(QChar(QChar::lowSurrogate(character)));
        else
            text.append(QChar(char16_t(character)));
    }
    return text;
}

QString literal(const char32_t* characters, qsizetype count)
{
    return include_pattern(text_of(characters, count));
}

// Consecutive characters of three or more become a range, which matches them and nothing else.
QString bracket(const std::vector<char32_t>& characters)
{
    QString text(QLatin1Char('['));
    for (std::size_t at = 0; at < characters.size();) {
        std::size_t end = at + 1;
        while (end < characters.size() && characters[end] == characters[end - 1] + 1)
            ++end;
        if (end - at >= 3) {
            text += text_of(&characters[at], 1) + QLatin1Char('-') + text_of(&characters[end - 1], 1);
        } else {
            for (std::size_t i = at; i < end; ++i)
                text += text_of(&characters[i], 1);
        }
        at = end;
    }
    return text + QLatin1Char(']');
}

class FolderPatterns {
public:
    explicit FolderPatterns(std::vector<Entry> entries)
        : entries_(std::move(entries))
    {
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        ticked_before_.reserve(entries_.size() + 1);
        ticked_before_.push_back(0);
        for (const Entry& entry : entries_)
            ticked_before_.push_back(ticked_before_.back() + (entry.ticked ? 1 : 0));
    }

    QStringList tails() const { return tails(0, entries_.size(), 0); }

private:
    // The patterns, after the `depth` characters that the entries from `begin` to `end` share, that
    // match their ticked names and none of the others.
    QStringList tails(std::size_t begin, std::size_t end, std::size_t depth) const
    {
        const std::size_t ticked = ticked_before_[end] - ticked_before_[begin];
        if (ticked == 0)
            return {};
        if (ticked == end - begin) {
            if (end - begin > 1)
                return {QStringLiteral("*")};
            const std::u32string& name = entries_[begin].name;
            return {literal(name.data() + depth, qsizetype(name.size() - depth))};
        }

        QStringList patterns;
        std::size_t at = begin;
        // Sorted, the name that ends here comes first.
        if (entries_[at].name.size() == depth) {
            if (entries_[at].ticked)
                patterns << QString();
            ++at;
        }
        struct Group {
            std::vector<char32_t> characters;
            QStringList tails;
        };
        std::vector<Group> groups;
        QHash<QString, std::size_t> group_of_tails;
        while (at < end) {
            const char32_t character = entries_[at].name[depth];
            std::size_t next = at;
            while (next < end && entries_[next].name[depth] == character)
                ++next;
            QStringList branch = tails(at, next, depth + 1);
            at = next;
            if (branch.isEmpty())
                continue;
            if (joins_brackets(character)) {
                // A name holds no NUL, so joined with one, equal lists give equal keys alone.
                const QString key = branch.join(QChar(0));
                const auto found = group_of_tails.constFind(key);
                if (found != group_of_tails.cend()) {
                    groups[*found].characters.push_back(character);
                    continue;
                }
                group_of_tails.insert(key, groups.size());
            }
            groups.push_back(Group{{character}, std::move(branch)});
        }
        for (const Group& group : groups) {
            const QString head
                = group.characters.size() == 1 ? literal(group.characters.data(), 1) : bracket(group.characters);
            for (const QString& tail : group.tails)
                patterns << head + tail;
        }
        return patterns;
    }

    std::vector<Entry> entries_;
    std::vector<std::size_t> ticked_before_;
};

QString parent_of(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString name_of(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

QStringList selection_patterns(const QStringList& paths, const FolderMap& map)
{
    QStringList patterns;
    QStringList parents;
    QHash<QString, QSet<QString>> ticked_names;
    for (const QString& path : covering_paths(paths)) {
        // An empty name would leave the folder's own pattern, which takes in all it holds.
        if (!names_an_entry(path))
            continue;
        if (path == QLatin1String("/")) {
            patterns << include_pattern(path);
            continue;
        }
        const QString parent = parent_of(path);
        auto names = ticked_names.find(parent);
        if (names == ticked_names.end()) {
            parents << parent;
            names = ticked_names.insert(parent, {});
        }
        names->insert(name_of(path));
    }

    for (const QString& parent : std::as_const(parents)) {
        const QString prefix = parent == QLatin1String("/") ? QStringLiteral("/") : include_pattern(parent) + u'/';
        QSet<QString> unknown = ticked_names.value(parent);
        std::vector<Entry> entries;
        for (const QString& child : map.children(parent)) {
            const QString name = name_of(child);
            const bool ticked = unknown.remove(name);
            entries.push_back(Entry{name.toStdU32String(), ticked});
        }
        for (const QString& tail : FolderPatterns(std::move(entries)).tails())
            patterns << prefix + tail;
        QStringList rest(unknown.begin(), unknown.end());
        rest.sort();
        for (const QString& name : std::as_const(rest))
            patterns << prefix + include_pattern(name);
    }
    return patterns;
}

RestoreFilter selection_filter(const QStringList& paths, const FolderMap* map)
{
    return map && !paths.isEmpty() ? RestoreFilter::from_patterns(selection_patterns(paths, *map))
                                   : RestoreFilter(paths);
}

QString unusable_filter_reason(const RestoreFilter& filter, const QStringList& paths)
{
    if (!filter.ready())
        return filter.error();
    if (!paths.isEmpty() && filter.arguments().isEmpty())
        return QStringLiteral("the chosen paths give no include pattern");
    return QString();
}

}  // namespace corvantis
