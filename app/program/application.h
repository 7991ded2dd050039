#pragma once

#include <QApplication>

namespace corvantis {

// The widget application: Fusion style, and it keeps running with every window closed, since
// the program lives on in the tray. It sees none of the program's own arguments.
class Application : public QApplication {
    Q_OBJECT
public:
    Application();

private:
    static int argument_count;
    static char* arguments[];
};

void init_application_properties();

}  // namespace corvantis
