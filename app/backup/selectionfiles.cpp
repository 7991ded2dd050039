#include "backup/selectionfiles.h"

#include "core/config.h"
#include "core/paths.h"
#include "core/status.h"

#include <QFileInfo>

namespace corvantis {

QString selection_file_content(const QString& joined_paths, const QString& line_end)
{
    QString content;
    for (const QString& piece : joined_paths.split(QLatin1Char(',')))
        content += piece + line_end;
    return content;
}

QStringList missing_inclusions(const QString& joined_paths)
{
    QStringList missing;
    for (const QString& piece : joined_paths.split(QLatin1Char(','))) {
        // A dangling link is still backed up, as the link itself.
        const QFileInfo entry(piece);
        if (!piece.isEmpty() && !entry.exists() && !entry.isSymLink())
            missing.append(piece);
    }
    return missing;
}

QStringList write_selection_files()
{
    const QString line_end = config_line_end();
    const QString inclusions = config().get(key::INCLUSIONS);
    write_text_file(INCLUSIONS_FILE_PATH(), selection_file_content(inclusions, line_end));
    write_text_file(EXCLUSIONS_FILE_PATH(), selection_file_content(config().get(key::EXCLUSIONS), line_end));
    return missing_inclusions(inclusions);
}

}  // namespace corvantis
