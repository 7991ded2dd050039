#pragma once

#include "core/worker.h"
#include "platform/machineconditions.h"

#include <chrono>

namespace corvantis {

// Watches the network and power conditions (platform/machineconditions.h) for the control panel, a
// worker (core/worker.h): reads them at once and then every `interval`, and reports changed() with
// the first reading and every reading that differs from the one before. The reads block for a
// moment on a silent system bus, which is why they happen here and not on the GUI thread.
class ConditionsWatch final : public Worker {
    Q_OBJECT
public:
    explicit ConditionsWatch(std::chrono::milliseconds interval = std::chrono::seconds(10));

signals:
    void changed(bool metered, bool on_battery);

protected:
    void work() override;

private:
    const std::chrono::milliseconds interval_;
};

}  // namespace corvantis
