#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace corvantis::test {

// A private system bus (a dbus-daemon of its own, so the machine's bus stays out of the test) and
// on it python3-dbusmock's login manager, NetworkManager and UPower. The constructor points
// DBUS_SYSTEM_BUS_ADDRESS at the private bus, so it must come before the program's first use of
// the system bus: the program keeps the bus it first reached. Everything ends with the object. One
// thread; a start that fails leaves error() telling why.
class SystemPeers {
public:
    SystemPeers();
    ~SystemPeers();
    SystemPeers(const SystemPeers&) = delete;
    SystemPeers& operator=(const SystemPeers&) = delete;

    // The bus and the three services, the connection unmetered and the power on mains.
    bool start();
    // Ends NetworkManager and UPower: nobody answers about the connection or the power.
    void stop_network_and_power();
    // Starts them again as start() does: unmetered, on mains.
    bool start_network_and_power();
    QString error() const { return error_; }

    // NetworkManager's Metered value: 1 yes, 2 no, 3 guessed yes, 4 guessed no, 0 unknown.
    bool set_metered(uint metered);
    bool set_on_battery(bool on_battery);
    // The login manager announces that the computer has just woken.
    bool announce_wake();

private:
    bool start_template(std::unique_ptr<QProcess>& process, const QString& name, const QString& service);

    QTemporaryDir folder_;
    QString address_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> login_manager_;
    std::unique_ptr<QProcess> network_manager_;
    std::unique_ptr<QProcess> power_;
    QString error_;
};

}  // namespace corvantis::test
