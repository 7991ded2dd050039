#include "notificationservice.h"

#include "peerprocess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace corvantis::test {
namespace {

constexpr int START_MS = 30000;
constexpr int POLL_MS = 50;
const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString CONNECTION = QStringLiteral("notification-service-fixture");

// Debian's python3-dbusmock belongs to the system's interpreter, which another one first on the
// PATH may not see.
QString system_python()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(debian) ? debian : QStringLiteral("python3");
}

}  // namespace

NotificationService::NotificationService()
    : address_(QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("bus")))
{
}

NotificationService::~NotificationService()
{
    QDBusConnection::disconnectFromBus(CONNECTION);
    stop_peer(service_.get());
    stop_peer(bus_.get());
}

bool NotificationService::start_bus()
{
    bus_ = std::make_unique<QProcess>();
    end_with_parent(*bus_);
    bus_->setStandardErrorFile(folder_.filePath(QStringLiteral("bus-errors.txt")));
    bus_->start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + address_,
                 QStringLiteral("--print-address=1")});
    if (!bus_->waitForStarted()) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + bus_->errorString();
        return false;
    }
    // The daemon prints its address once it accepts clients.
    QElapsedTimer waited;
    waited.start();
    QByteArray line;
    while (!line.contains('\n') && waited.elapsed() < START_MS && bus_->state() == QProcess::Running) {
        bus_->waitForReadyRead(POLL_MS);
        line += bus_->readAllStandardOutput();
    }
    if (!line.contains('\n') || !QDBusConnection::connectToBus(address_, CONNECTION).isConnected()) {
        error_ = QStringLiteral("the private bus did not come up");
        return false;
    }
    return true;
}

bool NotificationService::start_service()
{
    service_ = std::make_unique<QProcess>();
    end_with_parent(*service_);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    service_->setProcessEnvironment(environment);
    service_->setStandardOutputFile(QProcess::nullDevice());
    service_->setStandardErrorFile(folder_.filePath(QStringLiteral("service-errors.txt")));
    service_->start(system_python(),
                    {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                     QStringLiteral("notification_daemon"), QStringLiteral("--logfile"),
                     folder_.filePath(QStringLiteral("calls.txt"))});
    const QDBusConnection bus(CONNECTION);
    QElapsedTimer waited;
    waited.start();
    while (!bus.interface()->isServiceRegistered(SERVICE)) {
        if (waited.elapsed() > START_MS || service_->state() == QProcess::NotRunning) {
            QFile errors(folder_.filePath(QStringLiteral("service-errors.txt")));
            errors.open(QIODevice::ReadOnly);
            error_ = QStringLiteral("the notification service did not come up: ") + QString::fromUtf8(errors.readAll());
            return false;
        }
        QThread::msleep(POLL_MS);
    }
    return true;
}

void NotificationService::stop_service()
{
    stop_peer(service_.get());
    const QDBusConnection bus(CONNECTION);
    QElapsedTimer waited;
    waited.start();
    while (bus.interface()->isServiceRegistered(SERVICE) && waited.elapsed() < START_MS)
        QThread::msleep(POLL_MS);
}

QStringList NotificationService::notify_calls() const
{
    QFile log(folder_.filePath(QStringLiteral("calls.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .filter(QStringLiteral(" Notify "));
}

bool NotificationService::invoke_action(uint id, const QString& action)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(SERVICE, QStringLiteral("/org/freedesktop/Notifications"),
                                         QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    call << QStringLiteral("org.freedesktop.Notifications") << QStringLiteral("ActionInvoked") << QStringLiteral("us")
         << QVariantList{QVariant::fromValue(QDBusVariant(id)), QVariant::fromValue(QDBusVariant(action))};
    return QDBusConnection(CONNECTION).call(call).type() == QDBusMessage::ReplyMessage;
}

}  // namespace corvantis::test
