#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace corvantis {

struct RunningProgram {
    QString executable;  // the running executable, as an absolute path
    QStringList arguments;  // the arguments it was started with, without the program path
};

// Starts a successor once this instance's heartbeat has gone stale: on macOS the application
// bundle through "open -n", on Windows the executable with the same arguments through the
// command interpreter with its window hidden. Elsewhere nothing is started.
// The pause is a parameter so that tests need not wait the two seconds.
void relaunch(const RunningProgram& program, const std::function<void(int milliseconds)>& pause);

}  // namespace corvantis
