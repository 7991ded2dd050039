/*
 * Hands out the installed runner or, while none is installed, a system runner built on the first
 * call; an installed runner is not owned here.
 */
#include "platform/commandrunner.h"

#include "platform/systemcommandrunner.h"

#include <atomic>

namespace corvantis {
namespace {
std::atomic<CommandRunner*> installed_runner{nullptr};
}  // namespace

CommandRunner& command_runner()
{
    static SystemCommandRunner system_runner;
    CommandRunner* runner = installed_runner.load();
    return runner ? *runner : system_runner;
}

void set_command_runner(CommandRunner* runner)
{
    installed_runner.store(runner);
}

}  // namespace corvantis
