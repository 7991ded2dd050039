#pragma once

#include "platform/machineconditions.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <optional>

namespace corvantis {

// Hears the system tell of changes to the network connection and the power supply
// (platform/machineconditions.h) instead of asking on a timer. start() reads both once, without
// blocking, and from then on changed() comes with the first answer and whenever the conditions
// differ from the last ones told.
//
// Where the news comes from:
// - Linux: the PropertiesChanged signals of NetworkManager (Metered) and UPower (OnBattery) on the
//   system bus. A service that is not there counts as the kind case (unmetered, on mains); its name
//   appearing on the bus later is heard, and it is read then; a service that leaves counts as gone.
//   Without a system bus the kind case is told once and nothing more.
// - Windows and macOS: Qt's network information tells of a metered connection as it changes
//   (isMeteredChanged). The power supply is still read every ten seconds there; the system's own
//   news is for later: on Windows RegisterPowerSettingNotification for GUID_ACDC_POWER_SOURCE
//   (WM_POWERBROADCAST), on macOS IOPSNotificationCreateRunLoopSource.
//
// GUI thread (the thread it lives on needs an event loop); nothing here fails.
class MachineConditionsWatch final : public QObject {
    Q_OBJECT
public:
    explicit MachineConditionsWatch(QObject* parent = nullptr);

    void start();

signals:
    void changed(const corvantis::MachineConditions& now);

private slots:
    void properties_changed(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    // Asks `service` for its property without waiting; the answer, or its absence, is told.
    void read(const QString& service);
    void take(const QString& service, const QVariant& answer);
    void tell();

    MachineConditions now_;
    std::optional<MachineConditions> told_;
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    QTimer power_look_;
#endif
};

}  // namespace corvantis
