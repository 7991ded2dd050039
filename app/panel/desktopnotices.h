#pragma once

#include "backup/failurenotices.h"

#include <QObject>
#include <QSet>

class QDBusPendingCallWatcher;

namespace corvantis {

// Failure notices through the desktop's notification service (the freedesktop notification
// interface on the session bus), for desktops that have no tray to show them. Each notice carries
// one action, "Open Control Panel"; choosing it (or the notice itself, where the desktop treats a
// click as the default action) emits open_requested(). A notice of an overdue backup offers "Back Up
// Now" instead, and choosing it emits backup_now_requested(). The call is asynchronous: when no service
// takes the notice (no session bus, no service on it, an error answer) not_delivered() hands it back
// so that the caller can show it another way. GUI thread only.
class DesktopNotices : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotices(QObject* parent = nullptr);

    void notify(const FailureNotice& notice);

signals:
    void open_requested();
    void backup_now_requested();
    void not_delivered(const corvantis::FailureNotice& notice);

private slots:
    // Signals of the notification service, connected by name.
    void action_invoked(uint id, const QString& action);
    void notification_closed(uint id, uint reason);

private:
    void delivered(QDBusPendingCallWatcher* call, const FailureNotice& notice);

    // The notices of ours that the service still shows; the signals name every program's notices.
    QSet<uint> shown_;
    QSet<uint> offering_backup_;
};

}  // namespace corvantis
