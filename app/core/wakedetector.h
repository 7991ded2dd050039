#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

namespace corvantis {

// Tells that the computer slept since it last looked, from the two clocks of core/clock.h: the wall
// clock goes on through a sleep, the clock of time awake does not, so a wall clock that has run
// ahead of it by more than SLEEP_GAP_MIN means a sleep (or a wall clock set forward, which a
// schedule counting in wall-clock time must follow all the same). It works on every system without
// any help from it; a system's own sleep signal only makes the news come sooner. One thread.
class WakeDetector {
public:
    WakeDetector();

    // How long the computer slept since the last look (construction or the last call), if it did.
    std::optional<std::chrono::seconds> slept();

private:
    QDateTime wall_;
    std::chrono::milliseconds awake_;
};

// Shorter gaps are the clocks' own drift and the wait of a busy machine, not a sleep.
constexpr std::chrono::seconds SLEEP_GAP_MIN{60};

}  // namespace corvantis
