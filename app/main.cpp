#include "program/startup.h"

#include <QFileInfo>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString executable = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    return corvantis::run_program(executable, arguments);
}
