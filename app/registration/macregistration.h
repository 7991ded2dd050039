#pragma once

#include "core/result.h"

namespace corvantis {

// The launchd agents in the user's LaunchAgents folder: the keep-alive start and the hourly
// updater. Each load unloads first, so a repeated load replaces the running registration.
Result load_keep_alive_script_mac();
Result load_updater_script_mac();
void unload_updater_script_mac();
void unload_keep_alive_script_mac();

}  // namespace corvantis
