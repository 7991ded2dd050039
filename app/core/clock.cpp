#include "core/clock.h"

#include <QMutex>
#include <QMutexLocker>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <time.h>
#endif

namespace corvantis {
namespace {
QMutex clock_mutex;
std::function<QDateTime()> test_clock;
std::function<std::chrono::milliseconds()> test_awake_clock;

// Each system has one clock that stops while it sleeps: Linux's monotonic clock (its boot-time
// clock is the one that goes on), macOS's uptime clock, and Windows' unbiased interrupt time, which
// leaves out sleep and hibernation.
std::chrono::milliseconds system_awake_time()
{
#if defined(Q_OS_WIN)
    ULONGLONG hundred_ns = 0;
    QueryUnbiasedInterruptTime(&hundred_ns);
    return std::chrono::milliseconds(hundred_ns / 10000);
#elif defined(Q_OS_MACOS)
    return std::chrono::milliseconds(clock_gettime_nsec_np(CLOCK_UPTIME_RAW) / 1000000);
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::milliseconds(now.tv_nsec / 1000000);
#endif
}

}  // namespace

QDateTime current_time()
{
    QMutexLocker lock(&clock_mutex);
    return test_clock ? test_clock() : QDateTime::currentDateTime();
}

qint64 current_msecs_since_epoch()
{
    QMutexLocker lock(&clock_mutex);
    return test_clock ? test_clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void set_clock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&clock_mutex);
    test_clock = std::move(clock);
}

void reset_clock()
{
    set_clock({});
}

std::chrono::milliseconds awake_time()
{
    QMutexLocker lock(&clock_mutex);
    return test_awake_clock ? test_awake_clock() : system_awake_time();
}

void set_awake_clock(std::function<std::chrono::milliseconds()> clock)
{
    QMutexLocker lock(&clock_mutex);
    test_awake_clock = std::move(clock);
}

void reset_awake_clock()
{
    set_awake_clock({});
}

}  // namespace corvantis
