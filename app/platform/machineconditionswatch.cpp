/*
 * Keeps the current conditions in now_ and the last announced ones in told_, and emits only when
 * the two differ. With D-Bus, property signals, departing services and the answers to asynchronous
 * reads each go through take(), which sets one field of now_, and then tell(). On Windows and
 * macOS a metered change or a timer tick reads both conditions again before tell(). The fields
 * have no lock, because all of this runs in the object's own thread.
 */
#include "platform/machineconditionswatch.h"

#include <QtGlobal>

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
#include <QNetworkInformation>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#endif

#include <chrono>

namespace corvantis {
namespace {

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)

// Each service names its interface as itself.
const QString NETWORK_MANAGER = QStringLiteral("org.freedesktop.NetworkManager");
const QString UPOWER = QStringLiteral("org.freedesktop.UPower");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");

// Puts a slash in front and turns the dots into slashes: org.freedesktop.UPower gives
// /org/freedesktop/UPower. The copy is needed because replace() changes the string in place.
QString path_of(const QString& service)
{
    return QLatin1Char('/') + QString(service).replace(QLatin1Char('.'), QLatin1Char('/'));
}

// Only the two services above are passed in, so whatever is not NetworkManager is taken as UPower.
QString property_of(const QString& service)
{
    return service == NETWORK_MANAGER ? QStringLiteral("Metered") : QStringLiteral("OnBattery");
}

#endif

}  // namespace

MachineConditionsWatch::MachineConditionsWatch(QObject* parent)
    : QObject(parent)
{
}

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)

void MachineConditionsWatch::start()
{
    // Must come before the connection below: slots run in the order they were connected, so the
    // shared metered flag is already up to date when look reads it.
    watch_platform_network();
    const auto look = [this] {
        now_ = read_machine_conditions();
        tell();
    };
    // The instance is null when no backend was loaded; the timer then still follows the power
    // supply.
    if (QNetworkInformation* information = QNetworkInformation::instance())
        connect(information, &QNetworkInformation::isMeteredChanged, this, look);
    power_look_.setInterval(std::chrono::seconds(10));
    connect(&power_look_, &QTimer::timeout, this, look);
    power_look_.start();
    // Looks at once instead of after the first ten seconds. With told_ still empty, this first
    // look is sure to emit.
    look();
}

// The slot is declared on every platform and the meta-object code refers to it, so it needs a body
// here too.
void MachineConditionsWatch::properties_changed(const QString&, const QVariantMap&, const QStringList&)
{
}

#else

void MachineConditionsWatch::start()
{
    if (!QDBusConnection::systemBus().isConnected()) {
        // now_ still holds its defaults, and they are announced because told_ is empty.
        tell();
        return;
    }
    for (const QString& service : {NETWORK_MANAGER, UPOWER}) {
        QDBusConnection bus = QDBusConnection::systemBus();
        // Subscribing before read() below means that a change made while the question is under way
        // is still heard.
        bus.connect(service, path_of(service), PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                    SLOT(properties_changed(QString, QVariantMap, QStringList)));
        auto* presence = new QDBusServiceWatcher(
            service, bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
            this);
        connect(presence, &QDBusServiceWatcher::serviceRegistered, this, [this, service] { read(service); });
        connect(presence, &QDBusServiceWatcher::serviceUnregistered, this, [this, service] {
            // An invalid QVariant becomes 0 or false in take(), so the departed service's
            // condition is cleared while the other one is kept.
            take(service, QVariant());
            tell();
        });
        read(service);
    }
}

void MachineConditionsWatch::properties_changed(const QString& interface, const QVariantMap& changed,
                                                const QStringList& invalidated)
{
    // The signal names the interface whose properties changed, and one object can have several.
    if (interface != NETWORK_MANAGER && interface != UPOWER)
        return;
    const QString property = property_of(interface);
    if (changed.contains(property)) {
        take(interface, changed.value(property));
        tell();
    } else if (invalidated.contains(property)) {
        // An invalidated property is announced without its new value, so it has to be asked for.
        read(interface);
    }
}

void MachineConditionsWatch::read(const QString& service)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path_of(service), PROPERTIES, QStringLiteral("Get"));
    call << service << property_of(service);
    // As a child of this object the pending watcher goes away with it, should the answer still be
    // out.
    auto* answer = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, service](QDBusPendingCallWatcher* finished) {
        const QDBusMessage reply = finished->reply();
        // No answer: nobody there to hold a backup back.
        take(service,
             reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() ? reply.arguments().constFirst()
                                                                                        : QVariant());
        tell();
        // Deletion has to wait for the event loop, since the watcher is still emitting its signal.
        finished->deleteLater();
    });
}

void MachineConditionsWatch::take(const QString& service, const QVariant& answer)
{
    // The reply to Get holds a QDBusVariant, while the values in the PropertiesChanged map are
    // already plain; both end up as the bare value.
    const QVariant value
        = answer.metaType() == QMetaType::fromType<QDBusVariant>() ? answer.value<QDBusVariant>().variant() : answer;
    if (service == NETWORK_MANAGER) {
        // NMMetered: 1 yes and 3 guessed yes are metered; 0 unknown, 2 no and 4 guessed no are not.
        const uint metered = value.toUInt();
        now_.metered = metered == 1 || metered == 3;
    } else {
        now_.on_battery = value.toBool();
    }
}

#endif

void MachineConditionsWatch::tell()
{
    // An empty told_ equals no conditions, so the first call emits. Later a metered value going
    // from 2 to 4 changes nothing in now_ and stays silent.
    if (told_ == now_)
        return;
    // Stored before emitting, so that a slot leading back here does not announce the same
    // conditions again.
    told_ = now_;
    emit changed(now_);
}

}  // namespace corvantis
