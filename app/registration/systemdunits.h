#pragma once

#include <QByteArray>
#include <QString>

namespace corvantis {

// The user units of the hourly keep-alive start. Pure text work: safe from any thread, never
// fails.

inline const QString KEEP_ALIVE_TIMER_NAME = QStringLiteral("corvantis-keepalive.timer");

// One argument of an Exec line as systemd reads it: in double quotes with '"' and '\' escaped,
// '%' doubled (specifiers) and '$' doubled (variable expansion), so it reaches the program as it
// is.
QString systemd_exec_argument(const QString& argument);

// The service that starts `executable` with the keep-alive options when a graphical session has
// given the user manager its display. The program is started through env with its path as an
// argument: systemd refuses a program path that holds a quote or a backslash, while an argument
// may hold anything.
QByteArray keep_alive_service_unit(const QString& executable);

// The timer that starts the service every hour, enabled under timers.target.
QByteArray keep_alive_timer_unit();

}  // namespace corvantis
