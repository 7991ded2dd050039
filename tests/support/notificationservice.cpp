/*
 * Runs a private bus and a mock notification daemon as two child processes. start_bus() has to
 * succeed before start_service(), because the wait for the service's name and invoke_action() both
 * use the named connection that it opens. The mock writes its calls to a log in the temporary
 * folder, which notify_calls() reads back.
 */
#include "notificationservice.h"

#include "peerprocess.h"
#include "privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>

namespace corvantis::test {
namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString CONNECTION = QStringLiteral("notification-service-fixture");

}  // namespace

NotificationService::NotificationService()
    : address_(QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("bus")))
{
}

NotificationService::~NotificationService()
{
    QDBusConnection::disconnectFromBus(CONNECTION);
    // The service goes before the bus it is connected to; a process never started is a null
    // pointer, which stop_peer() ignores.
    stop_peer(service_.get());
    stop_peer(bus_.get());
}

bool NotificationService::start_bus()
{
    bus_ = std::make_unique<QProcess>();
    return start_private_bus(*bus_, address_, folder_.filePath(QStringLiteral("bus-errors.txt")), CONNECTION, error_);
}

bool NotificationService::start_service()
{
    service_ = std::make_unique<QProcess>();
    return start_mock_service(*service_,
                              {QStringLiteral("--template"), QStringLiteral("notification_daemon"),
                               QStringLiteral("--logfile"), folder_.filePath(QStringLiteral("calls.txt"))},
                              QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_, SERVICE, CONNECTION,
                              folder_.filePath(QStringLiteral("service-errors.txt")), error_);
}

void NotificationService::stop_service()
{
    stop_peer(service_.get());
    // Otherwise a start_service() soon after could take the old registration for the new one.
    wait_until_gone(SERVICE, CONNECTION);
}

QStringList NotificationService::notify_calls() const
{
    QFile log(folder_.filePath(QStringLiteral("calls.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // The blanks around the word keep out longer names that merely contain it, such as
    // "NotificationClosed".
    return QString::fromUtf8(log.readAll())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .filter(QStringLiteral(" Notify "));
}

bool NotificationService::invoke_action(uint id, const QString& action)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(SERVICE, QStringLiteral("/org/freedesktop/Notifications"),
                                         QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    // "us" is the D-Bus signature of the signal's arguments, an unsigned 32-bit id and a string.
    call << QStringLiteral("org.freedesktop.Notifications") << QStringLiteral("ActionInvoked") << QStringLiteral("us")
         << QVariantList{QVariant::fromValue(QDBusVariant(id)), QVariant::fromValue(QDBusVariant(action))};
    return QDBusConnection(CONNECTION).call(call).type() == QDBusMessage::ReplyMessage;
}

}  // namespace corvantis::test
