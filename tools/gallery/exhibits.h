#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace corvantis {

// Every window and dialog of the program in the states worth looking at, made as the program
// makes them. The gallery renders them; the suites that hold every window to a rule (accessible
// names, tab order, pictures drawn for the screen) walk them. Needs the core initialised in a
// private home folder and the application object; GUI thread only.
struct Exhibit {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    // What to render when it is not the window itself (a busy dialog it shows, a submenu).
    std::function<QWidget*(QWidget&)> part = {};

    QWidget& shown_part(QWidget& window) const { return part ? *part(window) : window; }
};

const std::vector<Exhibit>& exhibits();

// What a signed-in client that has backed up once shows, for the exhibits to show it.
void set_up_exhibited_client();

// The pictures in `window` that the screen would show scaled, so blurred: every label whose
// pixmap was not drawn for the window's device pixel ratio, named by the label's object name.
QStringList blurred_pictures(const QWidget& window);

}  // namespace corvantis
