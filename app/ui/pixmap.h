#pragma once

#include <QPixmap>
#include <QString>

namespace corvantis {

// The picture at `path` scaled to exactly width × height; an empty pixmap when it cannot be read.
QPixmap get_pixmap(const QString& path, int width, int height);

}  // namespace corvantis
