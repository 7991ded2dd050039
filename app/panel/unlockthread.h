#pragma once

#include "core/worker.h"

namespace corvantis {

// Removes every lock of this computer's repository, a worker (core/worker.h): the engine's unlock
// with all locks, also one of another engine run still going. It first waits for a backup pass of
// this program that is still ending, and no pass starts until it has ended
// (engine/repositoryuse.h). Reports once: unlocked(true) when the engine
// ended with status 0; false when it did not, or when the computer's record could not be had
// (then no engine runs).
class UnlockThread final : public Worker {
    Q_OBJECT
public:
    UnlockThread();

signals:
    void unlocked(bool success);

protected:
    void work() override;
};

}  // namespace corvantis
