#include "restore/textdiff.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace corvantis {
namespace {

// The lines of a text without their ends; a newline after the last line ends it and starts none.
QList<QStringView> lines_of(const QString& text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(start, end - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(line);
        start = end + 1;
    }
    return lines;
}

enum class Step : quint8 { same, removed, added };

// The shortest edit script that turns `a` into `b` (Myers, "An O(ND) Difference Algorithm and Its
// Variations", 1986), with every round's furthest points kept for the way back; nothing when it
// needs more than MAX_DIFF_CHANGES edits or MAX_DIFF_STEPS steps.
std::optional<std::vector<Step>> shortest_script(const int* a, int n, const int* b, int m)
{
    // Lines only added or only removed need no search, however many they are.
    if (n == 0 || m == 0)
        return std::vector<Step>(std::size_t(n + m), n == 0 ? Step::added : Step::removed);
    // Round d holds, for the diagonals k = -d, -d + 2, ..., d (k = x - y), how far along x the
    // furthest path with d edits reaches: entry i is diagonal 2i - d.
    std::vector<std::vector<int>> rounds;
    qint64 steps = 0;
    int edits = -1;
    for (int d = 0; d <= std::min(n + m, MAX_DIFF_CHANGES) && edits < 0; ++d) {
        rounds.emplace_back(d + 1);
        std::vector<int>& reach = rounds[d];
        for (int i = 0; i <= d; ++i) {
            int x = 0;
            if (d > 0) {
                const std::vector<int>& before = rounds[d - 1];
                // Down from diagonal k + 1 (a line of b added) or right from k - 1 (a line of a
                // removed), whichever reached further.
                x = (i == 0 || (i != d && before[i - 1] < before[i])) ? before[i] : before[i - 1] + 1;
            }
            int y = x - (2 * i - d);
            const int snake_start = x;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            steps += 1 + x - snake_start;
            reach[i] = x;
            if (x >= n && y >= m) {
                edits = d;
                break;
            }
        }
        if (edits < 0 && steps > MAX_DIFF_STEPS)
            return std::nullopt;
    }
    if (edits < 0)
        return std::nullopt;

    std::vector<Step> script;
    script.reserve(std::size_t(n + m));
    int x = n;
    int y = m;
    for (int d = edits; d > 0; --d) {
        const std::vector<int>& before = rounds[d - 1];
        const int k = x - y;
        const int i = (k + d) / 2;
        const bool down = i == 0 || (i != d && before[i - 1] < before[i]);
        const int from_x = down ? before[i] : before[i - 1];
        const int edited_x = down ? from_x : from_x + 1;
        for (; x > edited_x; --x, --y)
            script.push_back(Step::same);
        script.push_back(down ? Step::added : Step::removed);
        x = from_x;
        y = from_x - (down ? k + 1 : k - 1);
    }
    for (; x > 0; --x)
        script.push_back(Step::same);
    std::reverse(script.begin(), script.end());
    return script;
}

}  // namespace

std::optional<QString> comparable_text(const QByteArray& content)
{
    if (content.size() > MAX_COMPARED_TEXT_BYTES || content.left(TEXT_SNIFF_BYTES).contains('\0'))
        return std::nullopt;
    QStringDecoder decode(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decode(content);
    if (decode.hasError())
        return std::nullopt;
    return text;
}

TextDiff diff_texts(const QString& from, const QString& to, int context)
{
    TextDiff diff;
    if (from == to)
        return diff;
    const QList<QStringView> from_lines = lines_of(from);
    const QList<QStringView> to_lines = lines_of(to);
    // Each distinct line gets a number, so that the search compares numbers rather than texts.
    QHash<QStringView, int> numbers;
    const auto numbered = [&numbers](const QList<QStringView>& lines) {
        std::vector<int> numbered_lines;
        numbered_lines.reserve(std::size_t(lines.size()));
        for (const QStringView line : lines) {
            auto found = numbers.constFind(line);
            if (found == numbers.constEnd())
                found = numbers.insert(line, int(numbers.size()));
            numbered_lines.push_back(*found);
        }
        return numbered_lines;
    };
    const std::vector<int> a = numbered(from_lines);
    const std::vector<int> b = numbered(to_lines);
    const int n = int(a.size());
    const int m = int(b.size());
    // Most changes leave most of a file as it was: the lines the two begin and end with in common
    // are left out of the search.
    int prefix = 0;
    while (prefix < n && prefix < m && a[prefix] == b[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && a[n - 1 - suffix] == b[m - 1 - suffix])
        ++suffix;
    if (prefix == n && prefix == m) {
        diff.outcome = TextDiff::Outcome::only_line_ends;
        return diff;
    }
    const std::optional<std::vector<Step>> script
        = shortest_script(a.data() + prefix, n - prefix - suffix, b.data() + prefix, m - prefix - suffix);
    if (!script) {
        diff.outcome = TextDiff::Outcome::too_different;
        return diff;
    }
    diff.outcome = TextDiff::Outcome::differs;

    // Every line that a hunk may show, with its index in each text (-1 for none): the context
    // before the first change, the script, the context after the last.
    struct Entry {
        Step step;
        int from;
        int to;
    };
    std::vector<Entry> entries;
    for (int i = prefix - std::min(prefix, context); i < prefix; ++i)
        entries.push_back({Step::same, i, i});
    int x = prefix;
    int y = prefix;
    std::vector<Entry> added;
    const auto end_change = [&entries, &added] {
        entries.insert(entries.end(), added.begin(), added.end());
        added.clear();
    };
    for (const Step step : *script) {
        switch (step) {
        case Step::same:
            end_change();
            entries.push_back({Step::same, x++, y++});
            break;
        case Step::removed:
            ++diff.removed;
            entries.push_back({Step::removed, x++, -1});
            break;
        case Step::added:
            ++diff.added;
            added.push_back({Step::added, -1, y++});
            break;
        }
    }
    end_change();
    for (int i = 0; i < std::min(suffix, context); ++i)
        entries.push_back({Step::same, x + i, y + i});

    const auto line_of = [&from_lines, &to_lines](const Entry& entry) {
        DiffLine line;
        line.kind = entry.step == Step::same ? DiffLine::Kind::same
            : entry.step == Step::added      ? DiffLine::Kind::added
                                             : DiffLine::Kind::removed;
        line.text = (entry.from >= 0 ? from_lines.at(entry.from) : to_lines.at(entry.to)).toString();
        line.from_number = entry.from + 1;
        line.to_number = entry.to + 1;
        return line;
    };
    const qsizetype count = qsizetype(entries.size());
    qsizetype at = 0;
    while (true) {
        qsizetype first = at;
        while (first < count && entries[first].step == Step::same)
            ++first;
        if (first == count)
            break;
        // Changes whose context lines would meet or touch share a hunk.
        qsizetype last = first;
        for (qsizetype j = first + 1; j < count && j - last <= 2 * qsizetype(context) + 1; ++j) {
            if (entries[j].step != Step::same)
                last = j;
        }
        const qsizetype end = std::min(count, last + context + 1);
        DiffHunk& hunk = diff.hunks.emplace_back();
        for (qsizetype j = std::max(at, first - context); j < end; ++j)
            hunk.append(line_of(entries[j]));
        at = end;
    }
    return diff;
}

QList<ShownDiffLine> unified_view(const TextDiff& diff)
{
    int largest = 0;
    for (const DiffHunk& hunk : diff.hunks) {
        for (const DiffLine& line : hunk)
            largest = std::max({largest, line.from_number, line.to_number});
    }
    const qsizetype width = QString::number(largest).size();
    const auto number = [width](int value) {
        return value > 0 ? QString::number(value).rightJustified(width) : QString(width, u' ');
    };
    const QString skipped = QStringLiteral("\u2026").rightJustified(width);
    QList<ShownDiffLine> shown;
    for (const DiffHunk& hunk : diff.hunks) {
        if (!shown.isEmpty())
            shown.append({ShownDiffLine::Kind::gap, skipped + u' ' + skipped});
        for (const DiffLine& line : hunk) {
            const auto [kind, sign] = line.kind == DiffLine::Kind::added ? std::pair(ShownDiffLine::Kind::added, u'+')
                : line.kind == DiffLine::Kind::removed                   ? std::pair(ShownDiffLine::Kind::removed, u'-')
                                                                         : std::pair(ShownDiffLine::Kind::same, u' ');
            shown.append(
                {kind, number(line.from_number) + u' ' + number(line.to_number) + u' ' + sign + u' ' + line.text});
        }
    }
    return shown;
}

}  // namespace corvantis
