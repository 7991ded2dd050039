#pragma once

#include <QString>

namespace corvantis {

// The name by which the operating system knows this machine on the network, unchanged. It names
// the computer record at registration and the access token at sign-in.
QString machine_host_name();

}  // namespace corvantis
