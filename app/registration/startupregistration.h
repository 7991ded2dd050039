#pragma once

#include "core/result.h"

namespace corvantis {

// Registers the keep-alive start (at logon and every hour) and, on Windows and macOS, the hourly
// updater with the operating system, replacing an earlier registration. Any other system is
// treated as an XDG desktop (see linuxregistration.h). Outside commands go through the command
// runner; their exit statuses are not examined. A failed copy, file or registry write or task
// query ends the registration with a failure that says why; its text never holds a secret.
Result load_scripts();
Result load_keep_alive_script();
Result load_updater_script();

// Removes the registrations (on Windows the logon Run value stays). Never fails: problems with
// the copies are told on standard output.
void unload_scripts();

}  // namespace corvantis
