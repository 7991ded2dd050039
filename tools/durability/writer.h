#pragma once

namespace corvantis::durability {

// The process that gets killed: starts the core in the home folder HOME points at, as the program
// does, writes "ready" on standard output, then saves the configuration and the status files
// with new values until it is killed. Returns only when the start fails (with 1).
int run_writer();

}  // namespace corvantis::durability
