#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace corvantis {

// Called on the GUI thread once the event loop has ended. Whether the successor started is not
// checked: the log says what was started, or that it could not be.

struct RunningProgram {
    QString executable;  // the running executable, as an absolute path
    QStringList arguments;  // the arguments it was started with, without the program path
};

// Starts a successor once this instance's heartbeat has gone stale: on macOS the application
// bundle through "open -n", on Windows the executable with the same arguments through the
// command interpreter with its window hidden, elsewhere the executable with the same arguments,
// detached.
// The pause is a parameter so that tests need not wait the two seconds.
void relaunch(const RunningProgram& program, const std::function<void(int milliseconds)>& pause);

// When the event loop ended with APPLICATION_RESTART_CODE: relaunch, then log the loop's result.
// Any other result does nothing.
void relaunch_if_asked(int event_loop_result, const RunningProgram& program,
                       const std::function<void(int milliseconds)>& pause);

}  // namespace corvantis
