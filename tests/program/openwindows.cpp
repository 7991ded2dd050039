// The control panel of an initialised client, shown, and the settings dialog opened from it, as a
// person's press of Settings opens it; it runs until it is ended. The home folder comes from the
// environment, and so does the platform the windows show on.
#include "core/coreinit.h"
#include "panel/mainwindow.h"
#include "program/application.h"
#include "program/shutdown.h"
#include "program/terminationsignals.h"

#include <QPushButton>
#include <QTimer>

using namespace corvantis;

int main()
{
    if (!initialize_core())
        return 3;
    Application application;
    quit_on_termination_signals();
    MainWindow window;
    window.show();
    QTimer::singleShot(0, &window, [&window] { emit window.findChild<QPushButton*>("settings_button")->pressed(); });
    application.exec();
    return finish(0, stop_program_work());
}
