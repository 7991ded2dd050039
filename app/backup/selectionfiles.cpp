/*
 * Reads the chosen folders and exclusions from the configuration, writes them out as the engine's
 * list files, and hands back the same lists together with the inclusions not found on disk.
 * selection_fingerprint() turns that result into a text by which a later pass can tell whether the
 * selection is still the same.
 */
#include "backup/selectionfiles.h"

#include "core/config.h"
#include "core/paths.h"
#include "core/settinglist.h"
#include "core/status.h"

#include <QFileInfo>

namespace corvantis {

QString selection_file_content(const QStringList& entries, const QString& line_end)
{
    if (entries.isEmpty())
        return line_end;
    QString content;
    for (const QString& entry : entries)
        content += entry + line_end;
    return content;
}

QStringList missing_inclusions(const QStringList& inclusions)
{
    QStringList missing;
    for (const QString& path : inclusions) {
        // A dangling link is still backed up, as the link itself.
        const QFileInfo entry(path);
        if (!entry.exists() && !entry.isSymLink())
            missing.append(path);
    }
    return missing;
}

WrittenSelection write_selection_files()
{
    const QString line_end = config_line_end();
    WrittenSelection written;
    written.inclusions = split_setting_list(config().get(key::INCLUSIONS));
    written.exclusions = split_setting_list(config().get(key::EXCLUSIONS));
    // Missing paths are written as well; they are only reported apart.
    write_text_file(INCLUSIONS_FILE_PATH(), selection_file_content(written.inclusions, line_end));
    write_text_file(EXCLUSIONS_FILE_PATH(), selection_file_content(written.exclusions, line_end));
    written.missing = missing_inclusions(written.inclusions);
    return written;
}

QString selection_fingerprint(const WrittenSelection& selection)
{
    const QChar between(QLatin1Char('\0'));
    const QChar line_end(QLatin1Char('\n'));
    // The null character keeps the lists apart: inclusions a and b differ from inclusion a with
    // exclusion b. With the missing paths in the text, a disk plugged back in counts as a change
    // although both lists stayed the same.
    return selection.inclusions.join(line_end) + between + selection.exclusions.join(line_end) + between
        + selection.missing.join(line_end);
}

}  // namespace corvantis
