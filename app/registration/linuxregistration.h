#pragma once

#include "core/result.h"

namespace corvantis {

// The keep-alive start on Linux and the other XDG desktops, for the current user: an autostart
// entry that starts the program at logon and, when a systemd user manager runs, a timer that
// starts it every hour. Without a user manager the logon start is the only one. Paths come from
// XDG_CONFIG_HOME and HOME at each call. systemctl runs through the command runner; its exit
// statuses are not examined. Loading replaces an earlier registration. Runs on any one thread at
// a time.

// Whether a systemd user manager answers for this session: `systemctl --user is-system-running`
// names a state in which it takes jobs. A missing systemctl or an unreachable manager answers no.
bool user_systemd_present();

// Fails with the file and the system's reason when a file cannot be written.
Result load_keep_alive_script_linux();

// Removes what the load left. The timer is disabled and its units removed whenever they are
// there, even if the manager no longer answers, so that a later session does not start the
// program. Never fails: problems are told on standard output.
void unload_keep_alive_script_linux();

}  // namespace corvantis
