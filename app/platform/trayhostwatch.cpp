/*
 * Joins the desktop's tray announcements, from the session bus and from Qt's X11 platform, into
 * the one signal changed(). The constructor does the wiring, and the two sources are independent:
 * where one is absent its function returns early and the other still works. The signal carries no
 * state, so a listener has to ask for itself whether a tray is there.
 */
#include "platform/trayhostwatch.h"

#include <QGuiApplication>
#include <QtGlobal>

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#endif

namespace corvantis {
namespace {

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)

const QString WATCHER = QStringLiteral("org.kde.StatusNotifierWatcher");

void hear_status_notifier_watcher(TrayHostWatch& watch)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A watcher process that crashes sends no farewell signal, so the owner of its name is
    // followed too.
    auto* owner = new QDBusServiceWatcher(WATCHER, bus, QDBusServiceWatcher::WatchForOwnerChange, &watch);
    QObject::connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, &watch, &TrayHostWatch::changed);
    for (const QString& signal :
         {QStringLiteral("StatusNotifierHostRegistered"), QStringLiteral("StatusNotifierHostUnregistered")})
        bus.connect(WATCHER, QStringLiteral("/StatusNotifierWatcher"), WATCHER, signal, &watch, SLOT(host_changed()));
}

void hear_xembed_tray(TrayHostWatch& watch)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // The signal belongs to the X11 platform's native interface, a QObject whose class is private
    // to Qt: it can only be named by its signature.
    auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (native)
        QObject::connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), &watch, SLOT(host_changed()));
}

#endif

}  // namespace

TrayHostWatch::TrayHostWatch(QObject* parent)
    : QObject(parent)
{
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    hear_status_notifier_watcher(*this);
    hear_xembed_tray(*this);
#endif
}

// Takes no parameters, so signals with differing arguments, such as the QScreen pointer above, can
// all be connected to it.
void TrayHostWatch::host_changed()
{
    emit changed();
}

}  // namespace corvantis
