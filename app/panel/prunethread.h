#pragma once

#include "core/worker.h"

namespace corvantis {

// Removes the data of this computer's repository that no snapshot needs any more, a worker
// (core/worker.h). It first waits for a backup pass of this program that is still ending, and no
// pass starts until it has ended (engine/repositoryuse.h). After the engine it deletes the local
// cache folder whatever the outcome (its contents would describe data that may be gone; deletion
// errors are ignored). Reports once: pruned(true) when the engine ended with status 0; false when
// it did not, or when the computer's record could not be had (then no engine runs and the cache
// stays).
class PruneThread final : public Worker {
    Q_OBJECT
public:
    PruneThread();

signals:
    void pruned(bool success);

protected:
    void work() override;
};

}  // namespace corvantis
