// Kills a configuration writer with SIGKILL at random moments and checks after each kill that the
// configuration it left behind still starts the program.
//
//   corvantis-durability run [KILLS]   the whole check, KILLS times (default 1000)
//   corvantis-durability write         the writer that gets killed (HOME is its home)
//   corvantis-durability check HOME    the check of what a writer left under HOME

#include "checker.h"
#include "driver.h"
#include "writer.h"

#include <QCoreApplication>

#include <cstdio>

using namespace corvantis::durability;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const QString mode = arguments.value(0);
    if (mode == QLatin1String("run")) {
        bool number = true;
        const int kills = arguments.size() > 1 ? arguments.at(1).toInt(&number) : 1000;
        if (number && kills > 0)
            return run_driver(kills);
    } else if (mode == QLatin1String("write") && arguments.size() == 1) {
        return run_writer();
    } else if (mode == QLatin1String("check") && arguments.size() == 2) {
        return run_checker(arguments.at(1));
    }
    std::fputs("usage: corvantis-durability run [KILLS] | write | check HOME\n", stderr);
    return 2;
}
