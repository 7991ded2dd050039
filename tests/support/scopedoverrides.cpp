/*
 * Installs replacements for the clocks, the platform identity and the command runner in
 * constructors and resets them in destructors.
 */
#include "scopedoverrides.h"

#include "core/clock.h"
#include "platform/platformidentity.h"

namespace corvantis::test {

ScopedClock::ScopedClock(const QDateTime& now)
{
    set(now);
}

ScopedClock::ScopedClock(std::function<QDateTime()> clock)
{
    set_clock(std::move(clock));
}

ScopedClock::~ScopedClock()
{
    reset_clock();
}

void ScopedClock::set(const QDateTime& now)
{
    // Replaces whatever clock was installed, a function given to the constructor included.
    set_clock([now] { return now; });
}

// The start is read from awake_time() before the override goes in. The installed function shares
// ownership of the counter, so a copy of it stays valid after the guard; started at 5000 ms,
// advance(250 ms) makes it read 5250.
ScopedAwakeClock::ScopedAwakeClock()
    : now_ms_(std::make_shared<std::atomic<qint64>>(awake_time().count()))
{
    set_awake_clock([now = now_ms_] { return std::chrono::milliseconds(now->load()); });
}

ScopedAwakeClock::~ScopedAwakeClock()
{
    reset_awake_clock();
}

void ScopedAwakeClock::advance(std::chrono::milliseconds awake)
{
    *now_ms_ += awake.count();
}

ScopedPlatformIdentity::ScopedPlatformIdentity(const QString& identity)
{
    set_platform_identity(identity);
}

ScopedPlatformIdentity::~ScopedPlatformIdentity()
{
    reset_platform_identity();
}

ScopedCommandRunner::ScopedCommandRunner(CommandRunner& runner)
{
    // Only the address is handed over, so the runner must outlive this guard.
    set_command_runner(&runner);
}

ScopedCommandRunner::~ScopedCommandRunner()
{
    set_command_runner(nullptr);
}

}  // namespace corvantis::test
