#pragma once

#include <QString>

#include <optional>

namespace corvantis {

// Whether the desktop uses a dark theme, for the one thing the theme chooses: the tray icon's
// picture. Qt offers no colour-scheme query here, so the answer comes from the application
// palette's window colour (dark when its lightness is below the middle). Tests set the answer.
// GUI thread only.
bool desktop_is_dark();
void set_desktop_dark_override(std::optional<bool> dark);

// The tray picture for the current theme: the white padded logo on dark desktops, the black one
// on light desktops.
QString tray_icon_path();

}  // namespace corvantis
