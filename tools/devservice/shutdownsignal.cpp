/*
 * Turns SIGTERM and SIGINT into one ordinary call on a watcher thread, free of the limits of a
 * signal handler.
 */
#include "shutdownsignal.h"

#include <pthread.h>
#include <signal.h>

namespace corvantis::devservice {
namespace {

sigset_t shutdown_signals()
{
    sigset_t signal_set;
    sigemptyset(&signal_set);
    sigaddset(&signal_set, SIGTERM);
    sigaddset(&signal_set, SIGINT);
    return signal_set;
}

}  // namespace

void block_shutdown_signals()
{
    const sigset_t signal_set = shutdown_signals();
    pthread_sigmask(SIG_BLOCK, &signal_set, nullptr);
}

// The thread starts in the initializer list and reads finishing_, which is declared before thread_
// and so is already set.
ShutdownSignalWatcher::ShutdownSignalWatcher(std::function<void()> action)
    : thread_([this, action = std::move(action)] {
        const sigset_t signal_set = shutdown_signals();
        int received = 0;
        // The signals must already be blocked, or their default action could end the process
        // instead of waking this wait.
        sigwait(&signal_set, &received);
        if (!finishing_)
            action();
    })
{
}

ShutdownSignalWatcher::~ShutdownSignalWatcher()
{
    // The service ended on its own: wake the watcher without running the action.
    finishing_ = true;
    // Aimed at the watcher's thread, where the blocked signal stays pending if sigwait has not
    // begun yet.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

}  // namespace corvantis::devservice
