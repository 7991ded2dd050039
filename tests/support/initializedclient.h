#pragma once

#include <QString>

namespace corvantis::test {

// The home folder of a client set up before, on a manual schedule, for suites that run the built
// program: a start goes straight to the control panel and no backup runs meanwhile. HOME must
// already point at a private folder (TempHome). False when the file cannot be written.
bool write_initialized_configuration();

// Today's general log of the program in that home folder; empty while there is none.
QString todays_log();

}  // namespace corvantis::test
