/*
 * Starts a D-Bus daemon and mock services on it, and waits for each to be usable.
 * start_private_bus() opens the named connection that start_mock_service() and wait_until_gone()
 * later look up by name, so it has to run first. The waits poll every 50 ms and give up after
 * about 30 seconds.
 */
#include "privatebus.h"

#include "peerprocess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace corvantis::test {
namespace {

constexpr int START_MS = 30000;
constexpr int POLL_MS = 50;

// Debian's python3-dbusmock belongs to the system's interpreter, which another one first on the
// PATH may not see.
QString system_python()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(debian) ? debian : QStringLiteral("python3");
}

}  // namespace

bool start_private_bus(QProcess& bus, const QString& address, const QString& errors_file, const QString& connection,
                       QString& error)
{
    end_with_parent(bus);
    bus.setStandardErrorFile(errors_file);
    // With --nofork the daemon stays the process that QProcess started, so stopping that object
    // stops the bus.
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + address,
               QStringLiteral("--print-address=1")});
    if (!bus.waitForStarted()) {
        error = QStringLiteral("dbus-daemon did not start: ") + bus.errorString();
        return false;
    }
    // The daemon prints its address once it accepts clients.
    QElapsedTimer waited;
    waited.start();
    QByteArray line;
    // The address may arrive in pieces, so output is gathered until a newline; the loop also ends
    // when the daemon exits or time runs out, and the missing newline then marks the failure.
    while (!line.contains('\n') && waited.elapsed() < START_MS && bus.state() == QProcess::Running) {
        bus.waitForReadyRead(POLL_MS);
        line += bus.readAllStandardOutput();
    }
    if (!line.contains('\n') || !QDBusConnection::connectToBus(address, connection).isConnected()) {
        error = QStringLiteral("the private bus did not come up");
        return false;
    }
    return true;
}

bool start_mock_service(QProcess& mock, const QStringList& arguments, const QString& bus_variable,
                        const QString& address, const QString& service, const QString& connection,
                        const QString& errors_file, QString& error)
{
    end_with_parent(mock);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is inherited; only the variable naming the bus is replaced.
    environment.insert(bus_variable, address);
    mock.setProcessEnvironment(environment);
    mock.setStandardOutputFile(QProcess::nullDevice());
    mock.setStandardErrorFile(errors_file);
    mock.start(system_python(), QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    const QDBusConnection bus(connection);
    QElapsedTimer waited;
    waited.start();
    // The bus is asked for the name because a running interpreter does not yet mean a registered
    // service.
    while (!bus.interface()->isServiceRegistered(service)) {
        if (waited.elapsed() > START_MS || mock.state() == QProcess::NotRunning) {
            QFile errors(errors_file);
            errors.open(QIODevice::ReadOnly);
            // The mock's own error output becomes part of the message, for instance a Python
            // traceback about a missing module.
            error = service + QStringLiteral(" did not come up: ") + QString::fromUtf8(errors.readAll());
            return false;
        }
        QThread::msleep(POLL_MS);
    }
    return true;
}

void wait_until_gone(const QString& service, const QString& connection)
{
    const QDBusConnection bus(connection);
    QElapsedTimer waited;
    waited.start();
    // Returns after the time limit too, without telling the caller that the name is still there.
    while (bus.interface()->isServiceRegistered(service) && waited.elapsed() < START_MS)
        QThread::msleep(POLL_MS);
}

}  // namespace corvantis::test
