/*
 * The constructor saves HOME before overwriting it; the destructor puts it back before dir_
 * deletes its folder.
 */
#include "temphome.h"

#include <QDir>

namespace corvantis::test {

TempHome::TempHome()
    : previous_home_(qgetenv("HOME"))
{
    qputenv("HOME", dir_.path().toLocal8Bit());
}

TempHome::~TempHome()
{
    qputenv("HOME", previous_home_);
}

QString TempHome::home_folder() const
{
    return QDir(dir_.path()).filePath(QStringLiteral(".corvantis"));
}

}  // namespace corvantis::test
