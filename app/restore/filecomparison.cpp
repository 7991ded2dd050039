/*
 * Reads the two sides of a comparison, compares them and puts the outcome into words.
 * compare_files() sends each side through read_side(), which gives its size, its time and, where
 * the content can be taken as text, that text; the texts are compared only when both are there. An
 * empty ComparedFile::modified marks the live file throughout: compared_file_on_disk() leaves it
 * empty, and read_side() goes by it to choose the time to show and the failure to report for an
 * absent file.
 */
#include "restore/filecomparison.h"

#include "core/logger.h"
#include "core/translator.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace corvantis {
namespace {

// What read_side() learns of one side. Having no text is not a failure: the facts still stand, and
// the comparison goes on without a diff.
struct ReadSide {
    ComparedFacts facts;
    std::optional<QString> text;
};

std::variant<ReadSide, ComparisonFailure> read_side(const ComparedFile& side)
{
    const QFileInfo info(side.file);
    // QFileInfo follows links, so a link whose target is gone counts as absent, and a link to a
    // folder as a folder.
    if (!info.exists() || info.isDir()) {
        // A copy fetched from a backup lives in the program's own folder; only the live file can
        // simply be gone.
        if (side.modified.isEmpty())
            return ComparisonFailure::file_gone;
        get_logger().error(QStringLiteral("Compare failed. The fetched version is gone: ") + side.file);
        return ComparisonFailure::unreadable;
    }
    QFile file(side.file);
    if (!file.open(QIODevice::ReadOnly)) {
        get_logger().error(QStringLiteral("Compare failed. Cannot read %1: %2").arg(side.file, file.errorString()));
        return ComparisonFailure::unreadable;
    }
    // One byte past the limit is enough to know that the file is past it.
    const QByteArray content = file.read(MAX_COMPARED_TEXT_BYTES + 1);
    // A failed read also hands back a byte array, so only error() tells it from an empty file.
    if (file.error() != QFileDevice::NoError) {
        get_logger().error(QStringLiteral("Compare failed. Cannot read %1: %2").arg(side.file, file.errorString()));
        return ComparisonFailure::unreadable;
    }
    ReadSide read;
    // The size is taken from the file's metadata, because the content read may stop one byte past
    // the limit.
    read.facts.size = info.size();
    read.facts.modified = side.modified.isEmpty() ? info.lastModified().toString(Qt::ISODate) : side.modified;
    read.text = comparable_text(content);
    return read;
}

}  // namespace

ComparedFile compared_version(const FileVersion& version, const QString& file)
{
    // The version's time must not be empty here, or read_side() would take the fetched copy for
    // the live file and show the time of the copy.
    return {translate(QStringLiteral("DiffDialog"), QStringLiteral("Version of %{time}"),
                      {{QStringLiteral("time"), version.shown_time}}),
            file, version.modified};
}

ComparedFile compared_file_on_disk(const QString& path)
{
    return {translate(QStringLiteral("DiffDialog"), QStringLiteral("The file on disk now")), path, QString()};
}

std::optional<std::pair<FileVersion, FileVersion>> chosen_pair(const QList<FileVersion>& versions,
                                                               const QList<int>& rows)
{
    QList<int> held;
    for (const int row : rows) {
        // Rows out of range, rows of missing entries and repeats are dropped before the count, so
        // rows 3, 1, 3 give a pair when both 1 and 3 hold the file.
        if (row >= 0 && row < versions.size() && !versions.at(row).missing && !held.contains(row))
            held.append(row);
    }
    if (held.size() != 2)
        return std::nullopt;
    std::sort(held.begin(), held.end());
    // The list runs from newest to oldest, so the larger row is the older version: rows 1 and 4
    // give row 4 first, whatever the order of choosing.
    return std::pair(versions.at(held.at(1)), versions.at(held.at(0)));
}

std::variant<FileComparison, ComparisonFailure> compare_files(const ComparedFile& from, const ComparedFile& to)
{
    const std::variant<ReadSide, ComparisonFailure> from_read = read_side(from);
    // The first failure ends the work: if both sides are unreadable, the one reported is that of
    // `from`, and `to` is not read.
    if (const auto* failure = std::get_if<ComparisonFailure>(&from_read))
        return *failure;
    const std::variant<ReadSide, ComparisonFailure> to_read = read_side(to);
    if (const auto* failure = std::get_if<ComparisonFailure>(&to_read))
        return *failure;
    const ReadSide& before = std::get<ReadSide>(from_read);
    const ReadSide& after = std::get<ReadSide>(to_read);
    FileComparison comparison{from, to, before.facts, after.facts, std::nullopt};
    if (before.text && after.text)
        comparison.diff = diff_texts(*before.text, *after.text);
    return comparison;
}

bool shows_lines(const FileComparison& comparison)
{
    return comparison.diff && comparison.diff->outcome == TextDiff::Outcome::differs;
}

QString comparison_summary(const FileComparison& comparison)
{
    // This has to come before the switch, which reads the diff without asking whether there is
    // one.
    if (!comparison.diff)
        return translate(
            QStringLiteral("DiffDialog"),
            QStringLiteral("The lines cannot be compared: one of the two is not text, or is larger than %{size}."),
            {{QStringLiteral("size"), chosen_locale().formattedDataSize(MAX_COMPARED_TEXT_BYTES)}});
    switch (comparison.diff->outcome) {
    case TextDiff::Outcome::same:
        return translate(QStringLiteral("DiffDialog"), QStringLiteral("The two are the same."));
    case TextDiff::Outcome::only_line_ends:
        return translate(QStringLiteral("DiffDialog"),
                         QStringLiteral("The two have the same lines; only their line ends differ."));
    case TextDiff::Outcome::too_different:
        return translate(QStringLiteral("DiffDialog"),
                         QStringLiteral("The two differ in too many lines to show them line by line."));
    // The one outcome told by numbers rather than by a fixed sentence; it leaves the switch for
    // the return below.
    case TextDiff::Outcome::differs:
        break;
    }
    return translate(
        QStringLiteral("DiffDialog"), QStringLiteral("Lines added: %{added}, removed: %{removed}"),
        {{QStringLiteral("added"), comparison.diff->added}, {QStringLiteral("removed"), comparison.diff->removed}});
}

QString comparison_failure_text(ComparisonFailure failure)
{
    switch (failure) {
    case ComparisonFailure::file_gone:
        return translate(QStringLiteral("VersionsDialog"),
                         QStringLiteral("The file is no longer on disk, so there is nothing to compare with."));
    case ComparisonFailure::unreadable:
        return translate(QStringLiteral("VersionsDialog"),
                         QStringLiteral("The files could not be read to compare them."));
    // compare_files() does not return this value; it stands for a fetch that failed before there
    // were two files to read.
    case ComparisonFailure::version_unavailable:
        break;
    }
    return translate(QStringLiteral("VersionsDialog"),
                     QStringLiteral("A version could not be fetched from its backup to compare it."));
}

}  // namespace corvantis
