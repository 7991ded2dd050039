/*
 * Shows failure notices through the desktop's notification service over D-Bus and turns the user's
 * choice into a signal. notify() sends the call without waiting, and delivered() handles the
 * answer, keeping the id the service gave. The service's later signals are matched against those
 * ids in action_invoked(), until notification_closed() forgets them. A notice that could not be
 * sent or was answered with an error goes back through not_delivered().
 */
#include "panel/desktopnotices.h"

#include "core/logger.h"
#include "core/translator.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace corvantis {
namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");
const QString INTERFACE = QStringLiteral("org.freedesktop.Notifications");
// The key a desktop sends when the notice itself is clicked; it doubles as the one button.
const QString OPEN_ACTION = QStringLiteral("default");
// The service decides how long a notice stays.
constexpr int SERVICE_DEFAULT_TIMEOUT = -1;

}  // namespace

DesktopNotices::DesktopNotices(QObject* parent)
    : QObject(parent)
{
    // The service's signals are subscribed to once, here. Without a session bus the object still
    // works, and notify() hands each notice back.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(SERVICE, PATH, INTERFACE, QStringLiteral("ActionInvoked"), this, SLOT(action_invoked(uint, QString)));
    bus.connect(SERVICE, PATH, INTERFACE, QStringLiteral("NotificationClosed"), this,
                SLOT(notification_closed(uint, uint)));
}

void DesktopNotices::notify(const FailureNotice& notice)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        get_logger().info(QStringLiteral("No session bus for the desktop's notices."));
        // This is emitted before notify() returns, so the caller must have connected
        // not_delivered() beforehand.
        emit not_delivered(notice);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("Notify"));
    const bool offers_backup = notice.cause == FailureNotice::Cause::Overdue;
    // The list holds pairs of action key and button label, here a single pair.
    const QStringList actions
        = {OPEN_ACTION,
           offers_backup ? translate(QStringLiteral("MainWindow"), QStringLiteral("Back Up Now"))
                         : translate(QStringLiteral("MainWindow"), QStringLiteral("Open Control Panel"))};
    // The launcher's name lets the desktop group the notices under the program.
    const QVariantMap hints = {{QStringLiteral("desktop-entry"), QStringLiteral("corvantis")}};
    // The order and types of these arguments are fixed by the notification interface. The 0 asks
    // for a new notice instead of replacing an earlier one, and must be unsigned to match the
    // signature.
    call << QStringLiteral("Corvantis") << uint(0) << QStringLiteral("corvantis") << notice.title << notice.message
         << actions << hints << SERVICE_DEFAULT_TIMEOUT;
    // As a child of this object the watcher goes with it, so no answer reaches a destroyed object.
    // The lambda keeps its own copy of the notice, because the caller's may be gone when the
    // answer comes.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notice](QDBusPendingCallWatcher* finished) { delivered(finished, notice); });
}

void DesktopNotices::delivered(QDBusPendingCallWatcher* call, const FailureNotice& notice)
{
    // The watcher is still emitting its signal here, so it may only be deleted later.
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        get_logger().info(QStringLiteral("The desktop's notification service did not take a notice: ")
                          + reply.error().name());
        emit not_delivered(notice);
        return;
    }
    // The id is known only from the answer. An overdue notice goes into both sets: the first marks
    // it as ours, the second selects the backup signal.
    shown_.insert(reply.value());
    if (notice.cause == FailureNotice::Cause::Overdue)
        offering_backup_.insert(reply.value());
}

void DesktopNotices::action_invoked(uint id, const QString& action)
{
    if (!shown_.contains(id) || action != OPEN_ACTION)
        return;
    if (offering_backup_.contains(id))
        emit backup_now_requested();
    else
        emit open_requested();
}

void DesktopNotices::notification_closed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Both sets drop the id whatever the reason for closing; otherwise they would grow with each
    // notice.
    shown_.remove(id);
    offering_backup_.remove(id);
}

}  // namespace corvantis
