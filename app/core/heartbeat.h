#pragma once

namespace corvantis {

// The single-instance guard's heartbeat: heartbeat.txt in the home folder holds a time as seconds
// since the epoch with a fraction, no line end. The running instance rewrites it once a second
// from a thread that does nothing else (core/heartbeatwriter.h); every start reads it. Older versions of the program read the same file, so
// its form stays. Nothing here fails: a heartbeat that cannot be written is left as it was, one
// that cannot be read counts as being rewritten.

// Writes the current time.
void heartbeat();
// Leaves the heartbeat of an instance that has ended: a time long past, which every guard, an older
// version's too, reads as nobody running, so that a start right after a clean end goes ahead.
void heartbeat_ended();
// True while another instance's heartbeat is younger than two heartbeat periods, or when the
// heartbeat cannot be read (it is being rewritten at this moment). A time ahead of the clock, as a
// clock set back leaves it, counts only when the heartbeat is rewritten while it is watched for two
// periods, since a live instance rewrites it every second; the watch blocks the caller meanwhile.
// Any thread.
bool is_alive();

}  // namespace corvantis
