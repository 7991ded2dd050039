/*
 * Compares how far two clocks have moved between calls to detect a sleep.
 */
#include "core/wakedetector.h"

#include "core/clock.h"

namespace corvantis {

WakeDetector::WakeDetector()
    : wall_(current_time())
    , awake_(awake_time())
{
}

std::optional<std::chrono::seconds> WakeDetector::slept()
{
    const QDateTime wall = current_time();
    const std::chrono::milliseconds awake = awake_time();
    const std::chrono::milliseconds gap = std::chrono::milliseconds(wall_.msecsTo(wall)) - (awake - awake_);
    // Both marks move on even when no sleep is reported, so small drifts do not add up to one over
    // many calls.
    wall_ = wall;
    awake_ = awake;
    if (gap <= SLEEP_GAP_MIN)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(gap);
}

}  // namespace corvantis
