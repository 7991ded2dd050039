#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace corvantis::devservice {

// Blocks SIGTERM and SIGINT in the calling thread and in every thread it starts later, so that
// only the watcher receives them. Call it first in main, before any thread exists.
void block_shutdown_signals();

// Waits on a thread of its own for SIGTERM or SIGINT and then runs the action once.
class ShutdownSignalWatcher {
public:
    explicit ShutdownSignalWatcher(std::function<void()> action);
    ~ShutdownSignalWatcher();
    ShutdownSignalWatcher(const ShutdownSignalWatcher&) = delete;
    ShutdownSignalWatcher& operator=(const ShutdownSignalWatcher&) = delete;

private:
    std::atomic<bool> finishing_{false};
    std::thread thread_;
};

}  // namespace corvantis::devservice
