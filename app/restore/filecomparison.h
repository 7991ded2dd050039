#pragma once

#include "restore/fileversions.h"
#include "restore/textdiff.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace corvantis {

// A person's comparison of two versions of a file, or of a version with the file on disk now:
// which two they chose, the comparison itself and the texts the windows show for it. Each side's
// bytes are read from disk, no more than the text limit allows (restore/textdiff.h): two texts
// are compared line by line, anything else by size and modification time only. compare_files()
// reads files and so belongs on a worker; the rest are pure functions for any thread.

// One side of a comparison.
struct ComparedFile {
    // As the person knows it: "Version of Dec 15 2026, 9:00:12 AM", "The file on disk now".
    QString label;
    // Where its bytes are read.
    QString file;
    // The modification time that the backup recorded (ISO 8601), since a copy fetched from a
    // backup is dated when it was fetched; empty for the file on disk, whose own time counts.
    QString modified;

    bool operator==(const ComparedFile&) const = default;
};

// What is known of a side without reading it as text.
struct ComparedFacts {
    qint64 size = 0;
    // ISO 8601, as the wall clock of the computer told it.
    QString modified;

    bool operator==(const ComparedFacts&) const = default;
};

struct FileComparison {
    ComparedFile from;
    ComparedFile to;
    ComparedFacts from_facts;
    ComparedFacts to_facts;
    // Nothing when a side is no text to compare.
    std::optional<TextDiff> diff;
};

enum class ComparisonFailure {
    // The file is not on disk (any more) to compare a version with.
    file_gone,
    // A side exists but could not be read.
    unreadable,
    // A version could not be fetched from its backup.
    version_unavailable,
};

// The version's side as the person knows it, its bytes in `file`.
ComparedFile compared_version(const FileVersion& version, const QString& file);
// The file at `path` as it is on disk now.
ComparedFile compared_file_on_disk(const QString& path);

// The two versions chosen in a list of `versions` (newest first, as the versions list shows them)
// by their `rows`, the older one first, as the one compared from. Nothing unless exactly two rows
// are chosen and both hold the file.
std::optional<std::pair<FileVersion, FileVersion>> chosen_pair(const QList<FileVersion>& versions,
                                                               const QList<int>& rows);

// Reads both sides and compares them. Blocks on the disk.
std::variant<FileComparison, ComparisonFailure> compare_files(const ComparedFile& from, const ComparedFile& to);

// Whether the comparison is told line by line, rather than by the two sides' sizes and times.
bool shows_lines(const FileComparison& comparison);

// The line that sums a comparison up: the lines added and removed, that the two are the same, or
// why their lines are not shown.
QString comparison_summary(const FileComparison& comparison);

// What the versions list says when a comparison failed.
QString comparison_failure_text(ComparisonFailure failure);

}  // namespace corvantis
