#pragma once

#include "faultinjector.h"
#include "routetable.h"
#include "servicestate.h"

namespace corvantis::devservice {

// /_admin: fault injection and direct changes of the state, for tests and demonstrations.
void add_admin_routes(RouteTable& routes, ServiceState& state, FaultInjector& faults);

}  // namespace corvantis::devservice
