#pragma once

#include "backup/backuppause.h"

#include <functional>

class QMenu;

namespace corvantis {

// The three lengths of a pause, as entries of `menu` ("pause_hour_action", "pause_hours_action",
// "pause_tomorrow_action") in the current language; choosing one calls `chosen` with its length.
// The tray's pause submenu and the control panel's pause button share them. GUI thread only.
void add_pause_lengths(QMenu& menu, const std::function<void(PauseLength)>& chosen);

}  // namespace corvantis
