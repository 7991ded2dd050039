/*
 * Subscribes to the login manager's sleep signal on the system bus and passes its second half, the
 * waking, on as woke().
 */
#include "platform/sleepsignal.h"

#include <QDBusConnection>

namespace corvantis {

SleepSignal::SleepSignal(QObject* parent)
    : QObject(parent)
{
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // The slot is looked up by its text, so its name and bool parameter must match the
    // declaration.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepare_for_sleep(bool)));
#endif
}

void SleepSignal::prepare_for_sleep(bool starting)
{
    if (!starting)
        emit woke();
}

}  // namespace corvantis
