#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace corvantis {

// The difference between two texts, line by line, as a person reads it: the lines the second one
// added and removed against the first, in hunks with a few unchanged lines around each change, and
// how many lines were added and removed. Lines are compared without their ends, so that a file
// saved with Windows line ends, or without a newline after its last line, does not show every line
// as changed; the answer says when the texts differ in nothing else. The shortest way from one to
// the other is found with Myers' algorithm within a bound on the changes and on the steps taken to
// find them: two texts beyond it are told apart as too different to show rather than holding up
// the thread or its memory. Pure functions; any thread.

// The largest content compared as text; larger files are told apart by size and time alone.
constexpr qint64 MAX_COMPARED_TEXT_BYTES = 4 * 1024 * 1024;
// How far into a content a NUL byte marks it as something other than text, as editors judge it.
constexpr qsizetype TEXT_SNIFF_BYTES = 8000;
// The most added and removed lines together that the search looks for (lines only added, or only
// removed, need no search); its memory grows with the square of this number.
constexpr int MAX_DIFF_CHANGES = 2000;
// The most steps the search takes, whatever the changes.
constexpr qint64 MAX_DIFF_STEPS = 50'000'000;
// The unchanged lines shown before and after each change.
constexpr int DIFF_CONTEXT_LINES = 3;

// The text of a file's content, or nothing when it is no text to compare: larger than
// MAX_COMPARED_TEXT_BYTES, a NUL byte among its first TEXT_SNIFF_BYTES bytes, or not UTF-8. A byte
// order mark stays, as part of the first line.
std::optional<QString> comparable_text(const QByteArray& content);

struct DiffLine {
    enum class Kind { same, added, removed };
    Kind kind = Kind::same;
    // Without its line end.
    QString text;
    // The line's number in the first text (same and removed lines) and in the second (same and
    // added lines), from 1; 0 where it has none.
    int from_number = 0;
    int to_number = 0;

    bool operator==(const DiffLine&) const = default;
};

// Changes close enough together that their context lines meet, with that context.
using DiffHunk = QList<DiffLine>;

struct TextDiff {
    enum class Outcome {
        same,
        // The lines are the same; only line ends, or a newline after the last line, differ.
        only_line_ends,
        differs,
        // Beyond the bound of the search: no hunks and no counts.
        too_different,
    };
    Outcome outcome = Outcome::same;
    // In order; within a change the removed lines come before the added ones.
    QList<DiffHunk> hunks;
    int added = 0;
    int removed = 0;

    bool operator==(const TextDiff&) const = default;
};

TextDiff diff_texts(const QString& from, const QString& to, int context = DIFF_CONTEXT_LINES);

// One line of the unified view of a difference: both line numbers, the sign ("+" added, "-"
// removed) and the text, or a gap between two hunks.
struct ShownDiffLine {
    enum class Kind { same, added, removed, gap };
    Kind kind = Kind::same;
    QString text;

    bool operator==(const ShownDiffLine&) const = default;
};

// The unified view of `diff`'s hunks, the line numbers right-aligned in columns as wide as the
// largest needs.
QList<ShownDiffLine> unified_view(const TextDiff& diff);

}  // namespace corvantis
