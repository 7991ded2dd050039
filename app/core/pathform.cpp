/*
 * Turns a path into its slash-separated form, choosing the rule by platform at run time.
 */
#include "core/pathform.h"

#include "platform/platformidentity.h"

#include <QDir>

namespace corvantis {

QString posix_path(const QString& path)
{
    if (is_windows())
        return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (is_mac()) {
        QString cleaned = QDir::cleanPath(path);
        // An empty path becomes "." here, while on the other systems it stays empty.
        return cleaned.isEmpty() ? QStringLiteral(".") : cleaned;
    }
    return path;
}

}  // namespace corvantis
