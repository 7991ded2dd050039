#include "registration/desktopentry.h"

#include "registration/keepalivestart.h"

#include <QStringList>

namespace corvantis {

QString desktop_string_value(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString desktop_exec_argument(const QString& argument)
{
    static const QString reserved = QStringLiteral("\"`$\\");
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (reserved.contains(c))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Readers undo the string escapes before they split the value into arguments, so those go on
    // last. '%' takes part in neither, so its doubling is independent of both.
    return desktop_string_value(quoted).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

QByteArray autostart_entry(const QString& executable, const QString& icon)
{
    const QStringList lines{
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Corvantis"),
        QStringLiteral("Comment=Keeps this computer backed up"),
        // The options hold no character that needs quoting.
        QStringLiteral("Exec=") + desktop_exec_argument(executable) + QLatin1Char(' ')
            + KEEP_ALIVE_ARGUMENTS.join(QLatin1Char(' ')),
        // Once the program is removed (its package purged, the folder deleted) desktops skip the
        // entry instead of trying to start it at every logon.
        QStringLiteral("TryExec=") + desktop_string_value(executable),
        QStringLiteral("Icon=") + desktop_string_value(icon),
        QStringLiteral("Terminal=false"),
        // The program starts minimised to the tray: no start-up cursor, no menu item (the
        // installed launcher is the menu's entry).
        QStringLiteral("StartupNotify=false"),
        QStringLiteral("NoDisplay=true"),
        QStringLiteral("X-GNOME-Autostart-enabled=true"),
    };
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

}  // namespace corvantis
