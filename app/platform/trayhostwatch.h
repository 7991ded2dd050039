#pragma once

#include <QObject>

namespace corvantis {

// Tells when the desktop's tray may have come or gone, from what the desktop itself announces, so
// that the program asks Qt whether there is a tray (QSystemTrayIcon::isSystemTrayAvailable) only
// then, never on a timer.
//
// What is heard:
// - Linux: on the session bus, the StatusNotifierWatcher's name (org.kde.StatusNotifierWatcher)
//   gaining, changing or losing its owner, and the watcher's StatusNotifierHostRegistered and
//   StatusNotifierHostUnregistered signals; on X11, a new owner of the XEmbed tray's selection,
//   which Qt's X11 platform passes on (systemTrayWindowChanged). Without a session bus only the
//   second is heard; on other Qt platforms only the first.
// - Windows, for later: the "TaskbarCreated" message that Explorer broadcasts to every top-level
//   window when the taskbar, and with it the notification area, comes back.
// - macOS: the menu bar's status items are always there; nothing comes or goes.
//
// Qt 6.4 decides once per process whether to use the StatusNotifierItem protocol, so a watcher that
// comes later is heard, but Qt still answers as it did at first; an XEmbed tray that comes later
// is both heard and used. GUI thread, after the application object exists; nothing here fails.
class TrayHostWatch final : public QObject {
    Q_OBJECT
public:
    explicit TrayHostWatch(QObject* parent = nullptr);

signals:
    void changed();

private slots:
    void host_changed();
};

}  // namespace corvantis
