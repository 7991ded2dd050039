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
    set_clock([now] { return now; });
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
    set_command_runner(&runner);
}

ScopedCommandRunner::~ScopedCommandRunner()
{
    set_command_runner(nullptr);
}

}  // namespace corvantis::test
