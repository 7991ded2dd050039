/*
 * Loads a picture, preferring its "@2x" sibling on dense screens, and resamples it to the device
 * pixels it will cover.
 */
#include "ui/pixmap.h"

#include <QDir>
#include <QFileInfo>

namespace corvantis {
namespace {

QString dense_variant(const QString& path)
{
    const QFileInfo file(path);
    return file.dir().filePath(file.completeBaseName() + QStringLiteral("@2x.") + file.suffix());
}

}  // namespace

QPixmap get_pixmap(const QString& path, int width, int height, qreal device_pixel_ratio)
{
    const QString dense = dense_variant(path);
    QPixmap picture(device_pixel_ratio > 1.0 && QFileInfo::exists(dense) ? dense : path);
    if (picture.isNull())
        return QPixmap();
    // 450 × 403 at ratio 1.5 gives 675 × 605, since 604.5 rounds up.
    const QSize device_size(qRound(width * device_pixel_ratio), qRound(height * device_pixel_ratio));
    if (picture.size() != device_size)
        picture = picture.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(device_pixel_ratio);
    return picture;
}

}  // namespace corvantis
