#pragma once

namespace corvantis {

// What the system says, right now, about the network connection and the power supply: the two
// things a laptop's backup waits on. Whatever the system does not answer counts as the kind case
// (unmetered, on mains), so that a desktop without these services backs up as always.
//
// Where the answers come from:
// - Linux: NetworkManager's Metered property (yes or guessed yes is metered) and UPower's OnBattery
//   property, read over the system bus. No bus, no service or no answer within a short time-out:
//   unmetered, on mains.
// - Windows: the power status of the system (on battery when the AC line is off), and the cost of
//   the connection as Windows' network list manager rates it, through Qt's network information.
// - macOS: the source IOKit's power sources name as providing power (the battery or AC), and Qt's
//   network information, whose backend there gives no metered state, so macOS counts as unmetered.
struct MachineConditions {
    bool metered = false;
    bool on_battery = false;

    bool operator==(const MachineConditions&) const = default;
};

// Any thread; blocks at most a few seconds (two system bus calls' time-outs on Linux).
MachineConditions read_machine_conditions();

// Windows and macOS: starts Qt's network information, whose answers the reads above take. GUI
// thread, once, after the application object exists (platform/machineconditionswatch.h does it);
// nothing on Linux.
void watch_platform_network();

}  // namespace corvantis
