#pragma once

#include "core/constants.h"
#include "core/worker.h"

#include <chrono>

namespace corvantis {

// Writes the heartbeat (core/heartbeat.h) at once and then once every `period`, on a worker thread
// (core/worker.h) that does nothing else, until it is asked to stop. The heartbeat therefore tells
// a second start that this process runs, not that its GUI thread answers: a GUI thread that hangs
// keeps the guard held, as the show-request socket (program/showrequest.h) already does. A write
// that fails leaves the file as it was and is tried again a period later.
class HeartbeatWriter final : public Worker {
    Q_OBJECT
public:
    explicit HeartbeatWriter(std::chrono::milliseconds period = std::chrono::seconds(HEARTBEAT_SECONDS));

protected:
    void work() override;

private:
    const std::chrono::milliseconds period_;
};

}  // namespace corvantis
