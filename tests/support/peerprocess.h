#pragma once

class QProcess;

namespace corvantis::test {

// The life of a peer program a fixture starts (a display server, a bus, a compositor): it ends with
// the test process even when that is killed, so that it holds no display, socket or bus for
// nobody; and it is stopped as a service manager stops one. One thread per process object.

// To be called before the process starts.
void end_with_parent(QProcess& process);
// SIGTERM, then SIGKILL when it has not ended within ten seconds; nothing for a process not running.
void stop_peer(QProcess* process);

}  // namespace corvantis::test
