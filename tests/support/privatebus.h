#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvantis::test {

// The pieces the D-Bus fixtures share: a bus of their own and python3-dbusmock's services on it.
// One thread per process object; each returns false with `error` telling why.

// Starts a dbus-daemon with the session bus's rules (anyone may own a name, as the mock services
// must) listening on `address`, waits until it accepts clients and opens this process's
// connection `connection` to it. The daemon's errors go to `errors_file`.
bool start_private_bus(QProcess& bus, const QString& address, const QString& errors_file, const QString& connection,
                       QString& error);

// Starts python3-dbusmock with `arguments` on the bus that `bus_variable` (DBUS_SESSION_BUS_ADDRESS
// or DBUS_SYSTEM_BUS_ADDRESS) names as `address`, and waits until `service` shows on the
// connection `connection`. Its errors go to `errors_file`.
bool start_mock_service(QProcess& mock, const QStringList& arguments, const QString& bus_variable,
                        const QString& address, const QString& service, const QString& connection,
                        const QString& errors_file, QString& error);

// Waits until `service` has left the connection `connection`'s bus.
void wait_until_gone(const QString& service, const QString& connection);

}  // namespace corvantis::test
