#pragma once

#include "core/result.h"

namespace corvantis {

// What every process does before anything else: the home folder tree (private to the user, since
// it holds the access token; on macOS also the user's LaunchAgents folder), version.txt, the
// configuration, translation. Fails with a message for the user when the home folder cannot be made
// or an existing configuration cannot be read.
Result initialize_core();

}  // namespace corvantis
