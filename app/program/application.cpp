/*
 * Sets up the Qt application with an argument list of its own that holds just the program name.
 */
#include "program/application.h"

namespace corvantis {

namespace {
char program_name[] = "corvantis";
}

// QApplication keeps referring to the count and the array, so they are static and outlive it.
int Application::argument_count = 1;
char* Application::arguments[] = {program_name, nullptr};

Application::Application()
    : QApplication(argument_count, arguments)
{
    setStyle(QStringLiteral("Fusion"));
    setQuitOnLastWindowClosed(false);
}

void init_application_properties()
{
    // Qt reads this variable while the application object is built, so it has to be set before
    // then.
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
}

}  // namespace corvantis
