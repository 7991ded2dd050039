#pragma once

#include <functional>

namespace corvantis {

// This computer's repository as the program itself uses it: backup passes share it, while a
// maintenance command (the developer dialog's unlock and prune) has it alone. A pass that comes
// due during a prune would otherwise remove the prune's exclusive lock with its own clean-up
// ("unlock --remove-all") and run forget and backup beside it; an unlock would remove the lock of
// a running pass. Maintenance waits for a pass that is still ending, and a pass due meanwhile
// waits for the maintenance and then runs. Waiting maintenance goes first: no new pass starts.
//
// Held for the scope of the object, on a worker thread (core/worker.h); the wait ends early when
// that worker is asked to stop, and the object then holds nothing. Nothing here fails otherwise.
class RepositoryUse {
public:
    enum class Mode { Backup, Maintenance };

    // `on_wait` runs once, on the calling thread, before the caller starts to wait.
    explicit RepositoryUse(Mode mode, const std::function<void()>& on_wait = {});
    ~RepositoryUse();
    RepositoryUse(const RepositoryUse&) = delete;
    RepositoryUse& operator=(const RepositoryUse&) = delete;

    // Whether the use was granted; false when the wait ended with a stop request.
    bool granted() const { return granted_; }

private:
    bool granted_ = false;
};

}  // namespace corvantis
