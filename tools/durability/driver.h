#pragma once

namespace corvantis::durability {

// Runs the writer (this program with "write") in one private home folder `kills` times, killing
// it with SIGKILL 0 to 50 ms after it is ready, and the checker (this program with "check") after
// each kill. Prints every fault and a summary; a home folder with a fault is copied aside and
// kept. Returns 0 when no check found a fault.
int run_driver(int kills);

}  // namespace corvantis::durability
