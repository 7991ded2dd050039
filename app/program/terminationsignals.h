#pragma once

namespace corvantis {

// SIGTERM and SIGINT (a log-out of the desktop session, a service manager, Ctrl+C) act as the
// tray's Quit without its question: the main event loop ends with status 0, also when the signal
// comes before it runs (core/programend.h), and the program then stops its threads and children
// as after any end. The handler only writes one byte to a pipe that the
// GUI thread watches, since little else is safe inside a signal handler. Call once, from the GUI
// thread, after the application object exists. Does nothing on systems without these signals.
void quit_on_termination_signals();

}  // namespace corvantis
