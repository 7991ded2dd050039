/*
 * Runs a private message bus with mock services on it and steers them by D-Bus calls over one
 * named connection. start() brings up the bus first, since the services and the calls need it,
 * then the login manager, then network and power. The last two can be stopped and started again
 * while the bus and the login manager keep running. A step that fails ends the start with false.
 */
#include "systempeers.h"

#include "peerprocess.h"
#include "privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace corvantis::test {
namespace {

const QString CONNECTION = QStringLiteral("system-peers-fixture");
const QString NETWORK_MANAGER = QStringLiteral("org.freedesktop.NetworkManager");
const QString NETWORK_MANAGER_PATH = QStringLiteral("/org/freedesktop/NetworkManager");
const QString UPOWER = QStringLiteral("org.freedesktop.UPower");
const QString LOGIN_MANAGER = QStringLiteral("org.freedesktop.login1");

// Blocks until the peer answers; an error reply or a time-out has another message type and so
// gives false.
bool call(QDBusMessage message)
{
    return QDBusConnection(CONNECTION).call(message).type() == QDBusMessage::ReplyMessage;
}

QDBusMessage property_set(const QString& service, const QString& path, const QString& interface, const QString& name,
                          const QVariant& value)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant. Without the QDBusVariant a bare uint or bool would
    // be sent, which does not match the method's signature.
    message << interface << name << QVariant::fromValue(QDBusVariant(value));
    return message;
}

}  // namespace

SystemPeers::SystemPeers()
    : address_(QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("system-bus")))
{
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toUtf8());
}

SystemPeers::~SystemPeers()
{
    // The connection and the services go before the bus they depend on.
    QDBusConnection::disconnectFromBus(CONNECTION);
    stop_peer(login_manager_.get());
    stop_peer(network_manager_.get());
    stop_peer(power_.get());
    stop_peer(bus_.get());
}

bool SystemPeers::start()
{
    bus_ = std::make_unique<QProcess>();
    if (!start_private_bus(*bus_, address_, folder_.filePath(QStringLiteral("bus-errors.txt")), CONNECTION, error_))
        return false;
    return start_template(login_manager_, QStringLiteral("logind"), LOGIN_MANAGER) && start_network_and_power();
}

bool SystemPeers::start_network_and_power()
{
    if (!start_template(network_manager_, QStringLiteral("networkmanager"), NETWORK_MANAGER)
        || !start_template(power_, QStringLiteral("upower"), UPOWER))
        return false;
    // NetworkManager's template has no Metered property of its own.
    QDBusMessage add
        = QDBusMessage::createMethodCall(NETWORK_MANAGER, NETWORK_MANAGER_PATH,
                                         QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperty"));
    // The uint gives the property its D-Bus type; 2 is the unmetered state that a start promises.
    add << NETWORK_MANAGER << QStringLiteral("Metered") << QVariant::fromValue(QDBusVariant(uint(2)));
    if (!call(add)) {
        error_ = QStringLiteral("NetworkManager's Metered property could not be added");
        return false;
    }
    return true;
}

// Replaces the process object the slot held, so a restart begins with a new QProcess. The name
// picks the mock template and also the error file, as in upower-errors.txt.
bool SystemPeers::start_template(std::unique_ptr<QProcess>& process, const QString& name, const QString& service)
{
    process = std::make_unique<QProcess>();
    return start_mock_service(*process, {QStringLiteral("--system"), QStringLiteral("--template"), name},
                              QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_, service, CONNECTION,
                              folder_.filePath(name + QStringLiteral("-errors.txt")), error_);
}

void SystemPeers::stop_network_and_power()
{
    stop_peer(network_manager_.get());
    stop_peer(power_.get());
    // The bus gives up a name when it notices that the owner's connection has closed, so the names
    // are waited for too.
    wait_until_gone(NETWORK_MANAGER, CONNECTION);
    wait_until_gone(UPOWER, CONNECTION);
}

bool SystemPeers::set_metered(uint metered)
{
    return call(property_set(NETWORK_MANAGER, NETWORK_MANAGER_PATH, NETWORK_MANAGER, QStringLiteral("Metered"),
                             QVariant::fromValue(metered)));
}

bool SystemPeers::set_on_battery(bool on_battery)
{
    return call(property_set(UPOWER, QStringLiteral("/org/freedesktop/UPower"), UPOWER, QStringLiteral("OnBattery"),
                             on_battery));
}

bool SystemPeers::announce_wake()
{
    QDBusMessage emit_signal
        = QDBusMessage::createMethodCall(LOGIN_MANAGER, QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    // The signature "b" describes one boolean, passed as a list holding one variant. False says
    // that the sleep is over; true would announce one about to begin.
    emit_signal << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PrepareForSleep")
                << QStringLiteral("b") << QVariantList{QVariant::fromValue(QDBusVariant(false))};
    return call(emit_signal);
}

}  // namespace corvantis::test
