/*
 * Polls the machine's conditions until the worker is told to stop; `reported` starts empty and an
 * empty optional equals no reading, so the first one always goes out.
 */
#include "backup/conditionswatch.h"

#include <optional>

namespace corvantis {

ConditionsWatch::ConditionsWatch(std::chrono::milliseconds interval)
    : Worker(QStringLiteral("conditions watch"))
    , interval_(interval)
{
}

void ConditionsWatch::work()
{
    std::optional<MachineConditions> reported;
    do {
        const MachineConditions now = read_machine_conditions();
        if (now != reported) {
            reported = now;
            report(&ConditionsWatch::changed, now.metered, now.on_battery);
        }
    } while (pause(interval_));
}

}  // namespace corvantis
