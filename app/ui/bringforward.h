#pragma once

class QWidget;

namespace corvantis {

// Brings a top-level window to the person: shown, no longer minimised, raised above the others and
// given the keyboard, where the window system allows a program to take it (Wayland compositors
// decide that themselves). GUI thread only.
void bring_forward(QWidget& window);

}  // namespace corvantis
