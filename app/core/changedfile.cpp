#include "core/changedfile.h"

#include <QFile>
#include <QFileInfo>

namespace corvantis {

ChangedFile::ChangedFile(std::function<QString()> path)
    : path_(std::move(path))
{
}

bool ChangedFile::changed()
{
    const QString path = path_();
    Stamp now;
    now.identity = file_identity(path);
    if (now.identity) {
        const QFileInfo info(path);
        now.size = info.size();
        now.modified = info.lastModified();
    }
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
