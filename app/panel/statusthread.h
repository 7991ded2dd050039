#pragma once

#include "core/worker.h"

namespace corvantis {

// The control panel's ticker, a worker (core/worker.h): emits update_status at once and then
// every HEARTBEAT_SECONDS until asked to stop; the refresh itself runs on the GUI thread through
// the queued signal.
class StatusThread final : public Worker {
    Q_OBJECT
public:
    StatusThread();

signals:
    void update_status();

protected:
    void work() override;
};

}  // namespace corvantis
