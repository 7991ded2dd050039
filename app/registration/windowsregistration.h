#pragma once

#include "core/result.h"

#include <QString>
#include <QStringList>

namespace corvantis {

// The current user's logon start entry.
inline const QString WINDOWS_RUN_KEY = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
inline const QString WINDOWS_RUN_VALUE_NAME = QStringLiteral("Corvantis");
inline const QString KEEP_ALIVE_TASK_NAME = QStringLiteral("com.corvantis");
inline const QString UPDATER_TASK_NAME = QStringLiteral("com.corvantis.updater");
// Where the Windows installer puts the program.
inline const QString WINDOWS_INSTALLED_EXECUTABLE
    = QStringLiteral("C:\\Program Files (x86)\\corvantis\\corvantis-win32.exe");

// The keep-alive start: the installed program, quoted, with the two keep-alive options. The Run
// value holds it with backslashes, the scheduled task with forward slashes.
QString windows_keep_alive_command(bool forward_slashes);

// Writes the text value under the current user's Run key, replacing an existing one.
Result set_windows_run_key(const QString& name, const QString& value);
// Creates or replaces the task from the schtasks arguments, then registers its definition again
// so that it may start on battery power and run without a time limit.
Result add_windows_task(const QString& name, const QStringList& command);
void remove_windows_task(const QString& name);
// The task definition edit, on its own.
QString allow_battery_and_unlimited_run_time(QString task_xml);

Result load_keep_alive_script_win();
Result load_updater_script_win();
void unload_updater_script_win();
// The Run value stays: the next logon starts the program, which then asks for sign-in.
void unload_keep_alive_script_win();

}  // namespace corvantis
