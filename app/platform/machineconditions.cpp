/*
 * Takes a reading of the network's metering and the power source, by a route chosen per platform
 * at compile time. On Windows and macOS Qt's signal pushes the metered state into an atomic flag
 * that a reading merely loads, so watch_platform_network() has to run first; until then the flag
 * is false. Elsewhere both values are D-Bus properties, fetched anew for each reading through
 * system_property(), whose empty result turns into false.
 */
#include "platform/machineconditions.h"

#include <QtGlobal>

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
#include <QNetworkInformation>

#include <atomic>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <optional>
#endif

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_MACOS)
#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/ps/IOPSKeys.h>
#include <IOKit/ps/IOPowerSources.h>
#endif

namespace corvantis {
namespace {

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)

// Written by the change signal's handler and read by whichever thread asks for the conditions,
// hence atomic.
std::atomic<bool> network_metered{false};

bool on_battery()
{
#if defined(Q_OS_WIN)
    SYSTEM_POWER_STATUS status{};
    // ACLineStatus is 0 off mains, 1 on mains and 255 when unknown, so an unknown state counts as
    // mains.
    return GetSystemPowerStatus(&status) && status.ACLineStatus == 0;
#else
    const CFStringRef source = IOPSGetProvidingPowerSourceType(nullptr);
    return source && CFStringCompare(source, CFSTR(kIOPSBatteryPowerValue), 0) == kCFCompareEqualTo;
#endif
}

#else

// An answer within this time or none: the bus's services answer at once or are stuck.
constexpr int BUS_TIMEOUT_MS = 2000;

std::optional<QVariant> system_property(const QString& service, const QString& path, const QString& interface,
                                        const QString& name)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << interface << name;
    // Block waits without running an event loop, so the calling thread handles no other events
    // until the reply or the time-out.
    const QDBusMessage reply = bus.call(call, QDBus::Block, BUS_TIMEOUT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Get answers with a variant, which Qt delivers wrapped in a QDBusVariant. An argument of any
    // other type gives an invalid QVariant here, which the callers read as 0 or false.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// NetworkManager's NMMetered: 1 yes and 3 guessed yes are metered; 0 unknown, 2 no and 4 guessed no are not.
bool network_metered()
{
    const std::optional<QVariant> metered = system_property(
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop/NetworkManager"),
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("Metered"));
    if (!metered)
        return false;
    const uint value = metered->toUInt();
    return value == 1 || value == 3;
}

bool on_battery()
{
    const std::optional<QVariant> battery
        = system_property(QStringLiteral("org.freedesktop.UPower"), QStringLiteral("/org/freedesktop/UPower"),
                          QStringLiteral("org.freedesktop.UPower"), QStringLiteral("OnBattery"));
    return battery && battery->toBool();
}

#endif

}  // namespace

MachineConditions read_machine_conditions()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return {network_metered.load(), on_battery()};
#else
    return {network_metered(), on_battery()};
#endif
}

void watch_platform_network()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // Without a backend that knows about metering there is nothing to follow, and the flag stays
    // false.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Metered))
        return;
    QNetworkInformation* information = QNetworkInformation::instance();
    // The signal tells only of later changes, so the present state is copied first.
    network_metered = information->isMetered();
    QObject::connect(information, &QNetworkInformation::isMeteredChanged,
                     [](bool metered) { network_metered = metered; });
#endif
}

}  // namespace corvantis
