/*
 * Waits for a wall-clock moment in steps: arm() starts the first wait, and look() either starts
 * another or emits due().
 */
#include "core/duetimer.h"

#include "core/clock.h"

#include <algorithm>

namespace corvantis {
namespace {

constexpr qint64 LONGEST_WAIT_MS = 3600 * 1000;

}  // namespace

DueTimer::DueTimer(QObject* parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    // A coarse timer may fire early; the look then waits for the rest.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &DueTimer::look);
}

void DueTimer::arm(const std::optional<QDateTime>& moment)
{
    moment_ = moment;
    if (!moment_) {
        timer_.stop();
        return;
    }
    // A past moment gives a negative distance, raised to 0; one ten hours ahead is cut to
    // 3,600,000 ms, after which look() measures again.
    timer_.start(int(std::clamp<qint64>(current_time().msecsTo(*moment_), 0, LONGEST_WAIT_MS)));
}

void DueTimer::look()
{
    if (!moment_)
        return;
    const qint64 left = current_time().msecsTo(*moment_);
    if (left > 0) {
        timer_.start(int(std::min(left, LONGEST_WAIT_MS)));
        return;
    }
    // Cleared before the signal, so that a slot may call arm() from within due() without its new
    // moment being wiped.
    moment_.reset();
    emit due();
}

}  // namespace corvantis
