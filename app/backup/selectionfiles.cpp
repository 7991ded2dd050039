#include "backup/selectionfiles.h"

#include "core/config.h"
#include "core/paths.h"
#include "core/status.h"

#include <QStringList>

namespace corvantis {

QString selection_file_content(const QString& joined_paths, const QString& line_end)
{
    QString content;
    for (const QString& piece : joined_paths.split(QLatin1Char(',')))
        content += piece + line_end;
    return content;
}

void write_selection_files()
{
    const QString line_end = config_line_end();
    write_text_file(INCLUSIONS_FILE_PATH(), selection_file_content(config().get(key::INCLUSIONS), line_end));
    write_text_file(EXCLUSIONS_FILE_PATH(), selection_file_content(config().get(key::EXCLUSIONS), line_end));
}

}  // namespace corvantis
