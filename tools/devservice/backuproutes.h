#pragma once

#include "routetable.h"
#include "servicestate.h"

namespace corvantis::devservice {

// The computer record calls (/api/v1/backups/...), the space usage and the inheritance of a
// computer's backup history.
void add_backup_routes(RouteTable& routes, ServiceState& state);

}  // namespace corvantis::devservice
