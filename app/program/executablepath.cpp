/*
 * Turns the name the program was started by into a cleaned absolute path, searching the PATH only
 * for a bare name.
 */
#include "program/executablepath.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvantis {

QString absolute_executable_path(const QString& started_as)
{
    const bool bare_name = !started_as.contains(QLatin1Char('/')) && !started_as.contains(QLatin1Char('\\'));
    if (bare_name && !started_as.isEmpty()) {
        const QString found = QStandardPaths::findExecutable(started_as);
        if (!found.isEmpty())
            return QDir::cleanPath(QFileInfo(found).absoluteFilePath());
    }
    // Started in /opt, "bin/../app" is made absolute as "/opt/bin/../app", then cleaned to
    // "/opt/app".
    return QDir::cleanPath(QFileInfo(started_as).absoluteFilePath());
}

}  // namespace corvantis
