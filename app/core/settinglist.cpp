#include "core/settinglist.h"

#include <optional>
#include <utility>

namespace corvantis {
namespace {

constexpr QChar SEPARATOR = QLatin1Char(',');
constexpr QChar QUOTE = QLatin1Char('"');

// Whether the plain form would lose or change the entry; only such entries are ever quoted.
bool needs_quotes(const QString& entry)
{
    return entry.contains(SEPARATOR) || entry.startsWith(QUOTE)
        || (!entry.isEmpty() && (entry.front().isSpace() || entry.back().isSpace()));
}

// The quoted entry that starts at `start`, and where it ends: just after its closing quote, which
// must be followed by the separator or the end. Nothing when there is no such entry.
std::optional<std::pair<QString, qsizetype>> quoted_entry(const QString& stored, qsizetype start)
{
    QString entry;
    for (qsizetype at = start + 1; at < stored.size(); ++at) {
        if (stored.at(at) != QUOTE) {
            entry += stored.at(at);
            continue;
        }
        if (at + 1 < stored.size() && stored.at(at + 1) == QUOTE) {
            entry += QUOTE;
            ++at;
            continue;
        }
        if (at + 1 < stored.size() && stored.at(at + 1) != SEPARATOR)
            return std::nullopt;
        return std::make_pair(entry, at + 1);
    }
    return std::nullopt;
}

}  // namespace

QString join_setting_list(const QStringList& entries)
{
    QStringList stored;
    for (const QString& entry : entries) {
        if (needs_quotes(entry))
            stored << QUOTE + QString(entry).replace(QUOTE, QStringLiteral("\"\"")) + QUOTE;
        else
            stored << entry;
    }
    return stored.join(SEPARATOR);
}

QStringList split_setting_list(const QString& stored)
{
    QStringList entries;
    qsizetype start = 0;
    while (start <= stored.size()) {
        if (start < stored.size() && stored.at(start) == QUOTE) {
            const auto quoted = quoted_entry(stored, start);
            // A quoted entry that the writer would not have quoted is plain text an older version
            // wrote, quotes and all.
            if (quoted && needs_quotes(quoted->first)) {
                entries << quoted->first;
                start = quoted->second + 1;
                continue;
            }
        }
        qsizetype end = stored.indexOf(SEPARATOR, start);
        if (end < 0)
            end = stored.size();
        if (end > start)
            entries << stored.mid(start, end - start);
        start = end + 1;
    }
    return entries;
}

bool setting_list_can_hold(const QString& entry)
{
    return !entry.contains(QLatin1Char('\n')) && !entry.contains(QLatin1Char('\r'));
}

}  // namespace corvantis
