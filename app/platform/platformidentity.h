#pragma once

#include <QString>

namespace corvantis {

// "win32" on Windows, "darwin" on macOS, otherwise the running system's name ("linux", ...).
// Tests set another identity so that Windows and macOS behaviour runs on any machine.
QString platform_identity();
void set_platform_identity(const QString& identity);
void reset_platform_identity();

bool is_windows();
bool is_mac();

}  // namespace corvantis
