#include "registration/systemdunits.h"

#include "registration/keepalivestart.h"

#include <QStringList>

namespace corvantis {
namespace {

QByteArray unit_text(const QStringList& lines)
{
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

}  // namespace

QString systemd_exec_argument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%') || c == QLatin1Char('$'))
            quoted += c;
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QByteArray keep_alive_service_unit(const QString& executable)
{
    return unit_text({
        QStringLiteral("[Unit]"),
        QStringLiteral("Description=Corvantis keep-alive start"),
        // A user service gets the user manager's environment, into which desktop sessions import
        // DISPLAY or WAYLAND_DISPLAY. Without either there is no session to show the tray in, so
        // the start is skipped rather than failed. The session's own values are not written here:
        // they change from one logon to the next.
        QStringLiteral("ConditionEnvironment=|DISPLAY"),
        QStringLiteral("ConditionEnvironment=|WAYLAND_DISPLAY"),
        // Once the program is removed, the hourly start is skipped instead of failing every hour.
        // systemd expands '%' specifiers in the path.
        QStringLiteral("ConditionFileIsExecutable=") + QString(executable).replace(u'%', QStringLiteral("%%")),
        QString(),
        QStringLiteral("[Service]"),
        QStringLiteral("Type=exec"),
        // The options hold no character that needs quoting.
        QStringLiteral("ExecStart=/usr/bin/env ") + systemd_exec_argument(executable) + QLatin1Char(' ')
            + KEEP_ALIVE_ARGUMENTS.join(QLatin1Char(' ')),
        // When the program ends, systemd would otherwise end everything left in the unit's control
        // group, and the successor the program starts at logout is in it.
        QStringLiteral("KillMode=process"),
    });
}

QByteArray keep_alive_timer_unit()
{
    return unit_text({
        QStringLiteral("[Unit]"),
        QStringLiteral("Description=Start Corvantis every hour unless it is running"),
        QString(),
        QStringLiteral("[Timer]"),
        QStringLiteral("OnCalendar=hourly"),
        QString(),
        QStringLiteral("[Install]"),
        QStringLiteral("WantedBy=timers.target"),
    });
}

}  // namespace corvantis
