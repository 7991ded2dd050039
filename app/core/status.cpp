/*
 * Saves and reads the status files. A save sends its word only after the new file is in place, so
 * a window that reads on that word finds the new text.
 */
#include "core/status.h"

#include "core/atomicfile.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/statusnews.h"

#include <QFile>

namespace corvantis {
namespace {

// The outcome is not passed on: after a failed save the log has the error and no word goes out.
void save_status(const QString& path, const QString& text)
{
    if (write_text_file(path, text))
        tell_status_written();
}

}  // namespace

bool write_text_file(const QString& path, const QString& text)
{
    const Result written = write_file_atomically(path, text.toUtf8());
    if (!written)
        get_logger().error(QStringLiteral("File not saved: ") + written.error());
    return written.ok();
}

QString read_text_file(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads like an empty one, so callers cannot tell the two apart.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void save_last_backed_up(const QString& text)
{
    save_status(LAST_BACKED_UP_PATH(), text);
}
void save_selected_files(const QString& text)
{
    save_status(SELECTED_FILES_PATH(), text);
}
void save_current_status(const QString& text)
{
    save_status(CURRENT_STATUS_PATH(), text);
}
QString get_last_backed_up()
{
    return read_text_file(LAST_BACKED_UP_PATH());
}
QString get_selected_files()
{
    return read_text_file(SELECTED_FILES_PATH());
}
QString get_current_status()
{
    return read_text_file(CURRENT_STATUS_PATH());
}
void save_not_found(const QStringList& paths)
{
    // An empty list still writes an empty text, which replaces the paths of the backup before.
    save_status(NOT_FOUND_PATH(), paths.join(QLatin1Char('\n')));
}

}  // namespace corvantis
