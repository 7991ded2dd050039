/*
 * Plain helpers that write or read a file in one call and report failure through the return value
 * alone.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvantis::test {

bool write_file(const QString& path, const QByteArray& content)
{
    // If this fails, so does the open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace corvantis::test
