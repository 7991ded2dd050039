#pragma once

#include "platform/commandrunner.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace corvantis::test {

// Guards for the program's test seams: each installs its override for its own lifetime and puts
// the system's back when it ends, so an override can never outlive the test that made it, not
// even one that fails half-way. Not nestable: the end of any guard restores the system's default.

class ScopedClock {
public:
    // A stopped clock showing `now`.
    explicit ScopedClock(const QDateTime& now);
    // A clock that asks `clock` each time.
    explicit ScopedClock(std::function<QDateTime()> clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

    // Stops the clock at another moment.
    void set(const QDateTime& now);
};

// The clock of time awake (core/clock.h), stopped at a start of its own until a test moves it: a
// sleep is a wall-clock jump with this clock standing still.
class ScopedAwakeClock {
public:
    ScopedAwakeClock();
    ~ScopedAwakeClock();
    ScopedAwakeClock(const ScopedAwakeClock&) = delete;
    ScopedAwakeClock& operator=(const ScopedAwakeClock&) = delete;

    void advance(std::chrono::milliseconds awake);

private:
    std::shared_ptr<std::atomic<qint64>> now_ms_;
};

class ScopedPlatformIdentity {
public:
    explicit ScopedPlatformIdentity(const QString& identity);
    ~ScopedPlatformIdentity();
    ScopedPlatformIdentity(const ScopedPlatformIdentity&) = delete;
    ScopedPlatformIdentity& operator=(const ScopedPlatformIdentity&) = delete;
};

class ScopedCommandRunner {
public:
    explicit ScopedCommandRunner(CommandRunner& runner);
    ~ScopedCommandRunner();
    ScopedCommandRunner(const ScopedCommandRunner&) = delete;
    ScopedCommandRunner& operator=(const ScopedCommandRunner&) = delete;
};

}  // namespace corvantis::test
