#pragma once

#include <QStringList>

namespace corvantis {

// The program from its first step to its exit status: core set-up, error reports and log,
// the command line, the single-instance guard, the application and its event loop, and the
// relaunch that logout asks for.
int run_program(const QString& executable, const QStringList& arguments);

bool client_initialized();

}  // namespace corvantis
