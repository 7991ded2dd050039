/*
 * Turns the command line from the local 8-bit encoding into Qt strings and returns run_program()'s
 * result as the exit status.
 */
#include "program/executablepath.h"
#include "program/startup.h"

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString executable = corvantis::absolute_executable_path(QString::fromLocal8Bit(argv[0]));
    return corvantis::run_program(executable, arguments);
}
