#pragma once

#include <QByteArray>
#include <QString>

namespace corvantis {

// The Desktop Entry format of the XDG autostart entry. Pure text work: safe from any thread,
// never fails.

// One argument of an Exec key as the file holds it: in double quotes, with '"', '`', '$' and '\'
// escaped for the Exec quoting, the string escapes applied on top of that (so a backslash in the
// path becomes four), and each '%' doubled so that it is not read as a field code.
QString desktop_exec_argument(const QString& argument);

// A string value with the format's escapes for backslash and the control characters.
QString desktop_string_value(const QString& text);

// The autostart entry: starts `executable` minimised with the keep-alive options at logon, shows
// `icon` in the session's start-up settings, and stays out of the application menus.
QByteArray autostart_entry(const QString& executable, const QString& icon);

}  // namespace corvantis
