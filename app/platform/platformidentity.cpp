/*
 * Gives the platform's name as a run-time value, so that one build can be made to act as another
 * system. The override and the mutex guarding it are shared by the whole program, and an empty
 * override means the native name.
 */
#include "platform/platformidentity.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>

namespace corvantis {
namespace {

QString native_identity()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("win32");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("darwin");
#else
    return QSysInfo::kernelType();
#endif
}

QMutex identity_mutex;
QString overridden_identity;

}  // namespace

QString platform_identity()
{
    QMutexLocker lock(&identity_mutex);
    // The system does not change while the program runs; asking it costs a system call each time.
    static const QString native = native_identity();
    // The result is copied before the lock is released, so a thread setting another identity
    // cannot disturb it.
    return overridden_identity.isEmpty() ? native : overridden_identity;
}

void set_platform_identity(const QString& identity)
{
    QMutexLocker lock(&identity_mutex);
    overridden_identity = identity;
}

void reset_platform_identity()
{
    set_platform_identity(QString());
}

bool is_windows()
{
    const QString identity = platform_identity();
    return identity == QLatin1String("win32") || identity == QLatin1String("win64");
}

bool is_mac()
{
    return platform_identity() == QLatin1String("darwin");
}

}  // namespace corvantis
