#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace corvantis::test {

// A private session bus (dbus-daemon) and on it, when started, the desktop notification service of
// python3-dbusmock's notification_daemon template, which answers Notify with increasing ids and
// logs every call. The bus's address is known from construction, so that a suite can hand it to the
// application before the application first reaches for its session bus. Both end with the object.
// One thread; a start that fails leaves error() telling why.
class NotificationService {
public:
    NotificationService();
    ~NotificationService();
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    bool start_bus();
    // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
    QString bus_address() const { return address_; }
    bool start_service();
    void stop_service();
    QString error() const { return error_; }

    // The Notify calls the service has had, one line each as the mock logs them:
    // time, "Notify", then the arguments ("Corvantis" 0 "icon" "title" "text" ["key", "label"] {…} -1).
    QStringList notify_calls() const;
    // Makes the service tell its clients that the person chose `action` on notice `id`.
    bool invoke_action(uint id, const QString& action);

private:
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> service_;
    QString address_;
    QString error_;
};

}  // namespace corvantis::test
