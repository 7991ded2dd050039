#include "ui/pixmap.h"

namespace corvantis {

QPixmap get_pixmap(const QString& path, int width, int height)
{
    QPixmap picture(path);
    if (picture.isNull())
        return QPixmap();
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace corvantis
