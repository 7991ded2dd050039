#pragma once

#include <QPixmap>
#include <QString>

namespace corvantis {

// The picture at `path` for a place of width × height logical pixels on a screen of this device
// pixel ratio: drawn from the high-density file beside it ("name@2x.png") when the screen is denser
// than 100 % and that file exists, scaled to exactly the device pixels the place covers, and marked
// with the ratio so that it is shown at its logical size without being scaled again. An empty
// pixmap when the picture cannot be read. Call from the GUI thread.
QPixmap get_pixmap(const QString& path, int width, int height, qreal device_pixel_ratio);

}  // namespace corvantis
