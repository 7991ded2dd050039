#pragma once

#include "routetable.h"
#include "servicestate.h"

#include <QString>

namespace corvantis::devservice {

// POST /api/v1/auth/login and POST /api/v1/auth/change-password.
void add_auth_routes(RouteTable& routes, ServiceState& state, const QString& auth_token);

}  // namespace corvantis::devservice
