/*
 * Compares a file's stamp with the one last seen and rereads the text only on a difference.
 */
#include "core/changedfile.h"

#include <QFile>

namespace corvantis {

ChangedFile::ChangedFile(std::function<QString()> path)
    : path_(std::move(path))
{
}

bool ChangedFile::changed()
{
    const std::optional<FileStamp> now = file_stamp(path_());
    // Without looked_, a first look that finds no stamp would equal the empty stamp_ and count as
    // unchanged.
    const bool differs = !looked_ || now != stamp_;
    looked_ = true;
    stamp_ = now;
    return differs;
}

QString ChangedFile::text()
{
    if (changed()) {
        QFile file(path_());
        text_ = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    return text_;
}

}  // namespace corvantis
