#pragma once

#include <optional>

namespace corvantis {

// How the program asks its main event loop to end: quit, logout (with APPLICATION_RESTART_CODE),
// a refused re-authentication, an exhausted quota, a termination signal. An event loop ends only
// while it runs, and some of these come before the main loop has started (the first "Backup
// Started!" notice runs its own loop before it): such an ending is kept and takes effect as soon
// as the main loop starts. The first ending asked for wins. GUI thread only; nothing here fails.

// Ends every event loop that runs now, modal dialogs' included, and the main loop with
// `loop_result`, now or when it starts.
void request_program_end(int loop_result);
// The ending asked for and not yet taken up by the main loop.
std::optional<int> requested_program_end();
// Runs the main event loop and returns the result it ended with; returns at once with an ending
// asked for before it started. The ending is taken up either way.
int run_main_loop();

}  // namespace corvantis
