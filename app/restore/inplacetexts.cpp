/*
 * Turns the values of a restore to the original place into translated text for two windows. The
 * preview's texts go to translate with RestorePreviewDialog and take their numbers from a
 * RestorePreview, with the group titles reused as line headings. The ending's texts go with
 * RestoreDialog and branch on how the InPlaceOutcome ended. Nothing is stored between calls, so
 * their order does not matter. The preview writes numbers in the locale passed in, the ending in
 * the chosen locale.
 */
#include "restore/inplacetexts.h"

#include "core/translator.h"

#include <QDir>

namespace corvantis {
namespace {

// Writes a count with the separators of the chosen locale, such as 12,345 in an English one;
// outcome_text needs this because it is given no locale of its own.
QString count_text(qsizetype count)
{
    return chosen_locale().toString(count);
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a ChangeGroup is added. A value outside the four cases gives an empty string.
QString change_group_title(ChangeGroup group)
{
    switch (group) {
    case ChangeGroup::BroughtBack:
        return translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Brought back (missing now)"));
    case ChangeGroup::Replaced:
        return translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Differ and will be replaced"));
    case ChangeGroup::NewerOnDisk:
        return translate(QStringLiteral("RestorePreviewDialog"),
                         QStringLiteral("Newer on disk than the backup (kept unless ticked)"));
    case ChangeGroup::Removed:
        return translate(QStringLiteral("RestorePreviewDialog"),
                         QStringLiteral("On disk but not in the backup, would be removed"));
    }
    return QString();
}

QString change_group_label(ChangeGroup group)
{
    switch (group) {
    case ChangeGroup::BroughtBack:
        return translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Brought back"));
    case ChangeGroup::Replaced:
        return translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Replaced"));
    case ChangeGroup::NewerOnDisk:
        return translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Newer on disk"));
    case ChangeGroup::Removed:
        return translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("Removed"));
    }
    return QString();
}

QString preview_summary_text(const RestorePreview& preview, bool exact_copy, const QLocale& locale)
{
    // Removals happen only with exact_copy, so the answer depends on it: a backup that differs
    // only by extra files on disk changes nothing without it. Returning here also leaves out the
    // closing line about unchanged files.
    if (!preview.changes_anything(exact_copy))
        return translate(QStringLiteral("RestorePreviewDialog"),
                         QStringLiteral("Every file is already as in the backup: the restore would change nothing."));
    QStringList lines;
    // This list fixes the order of the lines. A new group has to be added here as well as to the
    // two switches above, or the summary passes over it.
    for (const ChangeGroup group :
         {ChangeGroup::BroughtBack, ChangeGroup::Replaced, ChangeGroup::NewerOnDisk, ChangeGroup::Removed}) {
        // With exact_copy off, 5 files that the backup lacks add no line, while 3 replaced files
        // still give theirs.
        if (preview.count(group) == 0 || (group == ChangeGroup::Removed && !exact_copy))
            continue;
        // With 3 replaced files of 2048 bytes together, an English locale gives "Differ and will
        // be replaced: 3 files, 2.00 KiB".
        lines << translate(QStringLiteral("RestorePreviewDialog"), QStringLiteral("%{group}: %{count} files, %{size}"),
                           {{QStringLiteral("group"), change_group_title(group)},
                            {QStringLiteral("count"), locale.toString(preview.count(group))},
                            {QStringLiteral("size"), locale.formattedDataSize(preview.bytes(group))}});
    }
    // Added without a test for zero, so a summary that lists changes ends with this line even when
    // no file is unchanged.
    lines << translate(QStringLiteral("RestorePreviewDialog"),
                       QStringLiteral("Already as in the backup: %{count} files"),
                       {{QStringLiteral("count"), locale.toString(preview.unchanged())}});
    return lines.join(u'\n');
}

// Only Done counts as success; the other four ends share the failure title, and outcome_text tells
// them apart.
QString outcome_title(const InPlaceOutcome& outcome)
{
    return outcome.end == InPlaceOutcome::End::Done
        ? translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Complete"))
        : translate(QStringLiteral("RestoreDialog"), QStringLiteral("Restore Failed"));
}

QString outcome_text(const InPlaceOutcome& outcome)
{
    // Worked out ahead of the switch because both Done and WriteFailed can name the folder. Each
    // tests kept_folder for being empty before it uses this text.
    const QString kept = QDir::toNativeSeparators(outcome.kept_folder);
    switch (outcome.end) {
    case InPlaceOutcome::End::Done: {
        // The empty string becomes a blank line once joined. The counts brought back and replaced
        // are shown even at zero, whereas a removed line needs at least one file.
        QStringList lines{translate(QStringLiteral("RestoreDialog"), QStringLiteral("Your files are back in %{path}."),
                                    {{QStringLiteral("path"), QDir::toNativeSeparators(outcome.place)}}),
                          QString(),
                          translate(QStringLiteral("RestoreDialog"), QStringLiteral("Brought back: %{count} files"),
                                    {{QStringLiteral("count"), count_text(outcome.brought_back)}}),
                          translate(QStringLiteral("RestoreDialog"), QStringLiteral("Replaced: %{count} files"),
                                    {{QStringLiteral("count"), count_text(outcome.replaced)}})};
        if (outcome.removed > 0)
            lines << translate(QStringLiteral("RestoreDialog"), QStringLiteral("Removed: %{count} files"),
                               {{QStringLiteral("count"), count_text(outcome.removed)}});
        lines << translate(QStringLiteral("RestoreDialog"), QStringLiteral("Left alone: %{count} files"),
                           {{QStringLiteral("count"), count_text(outcome.left_alone)}});
        // The outcome does not carry the keep_aside choice, so an empty kept_folder with at least
        // one file replaced or removed stands for it. After a restore that brought back 4 files
        // and replaced or removed none, neither sentence is added.
        if (!outcome.kept_folder.isEmpty())
            lines << QString()
                  << translate(QStringLiteral("RestoreDialog"),
                               QStringLiteral("The files it replaced or removed are kept in %{folder}."),
                               {{QStringLiteral("folder"), kept}});
        else if (outcome.replaced + outcome.removed > 0)
            lines << QString()
                  << translate(QStringLiteral("RestoreDialog"),
                               QStringLiteral("As you chose, the files it replaced or removed were not kept."));
        return lines.join(u'\n');
    }
    case InPlaceOutcome::End::ReadOnly:
        return translate(
            QStringLiteral("RestoreDialog"),
            QStringLiteral("Nothing was restored: %{folder} cannot be written to. Every file is as it was."),
            {{QStringLiteral("folder"), QDir::toNativeSeparators(outcome.detail)}});
    case InPlaceOutcome::End::NotKeptAside:
        return translate(
            QStringLiteral("RestoreDialog"),
            QStringLiteral(
                "Nothing was restored: %{path} could not be moved aside to keep it. Every file is as it was."),
            {{QStringLiteral("path"), QDir::toNativeSeparators(outcome.detail)}});
    case InPlaceOutcome::End::WriteFailed: {
        // For this end the detail holds the engine's own words rather than a path, so it goes in
        // without a change of separators.
        QString text = translate(
            QStringLiteral("RestoreDialog"),
            QStringLiteral(
                "The restore could not write every file (%{reason}). The files it had not finished are as they were."),
            {{QStringLiteral("reason"), outcome.detail}});
        // Files may have been replaced before the engine failed, so a kept folder can exist here
        // too; without one the first sentence stands alone.
        if (!outcome.kept_folder.isEmpty())
            text += QLatin1Char(' ')
                + translate(QStringLiteral("RestoreDialog"),
                            QStringLiteral("The files it did replace are kept in %{folder}."),
                            {{QStringLiteral("folder"), kept}});
        return text;
    }
    // Leaves for the general text below, which also serves a value outside the enumeration; the
    // detail is not shown.
    case InPlaceOutcome::End::NotStarted:
        break;
    }
    return translate(QStringLiteral("RestoreDialog"), QStringLiteral("Corvantis was unable to restore your files."));
}

}  // namespace corvantis
