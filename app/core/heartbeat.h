#pragma once

namespace corvantis {

// Writes the current time into heartbeat.txt: seconds since the epoch with a fraction.
void heartbeat();
// True while another instance's heartbeat is younger than two heartbeat periods, or when the
// heartbeat cannot be read (it is being rewritten at this moment).
bool is_alive();

}  // namespace corvantis
