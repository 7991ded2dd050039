#include "core/clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace corvantis {
namespace {
QMutex clock_mutex;
std::function<QDateTime()> test_clock;
}  // namespace

QDateTime current_time()
{
    QMutexLocker lock(&clock_mutex);
    return test_clock ? test_clock() : QDateTime::currentDateTime();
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

}  // namespace corvantis
