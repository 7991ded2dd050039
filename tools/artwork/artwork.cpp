// Draws every picture of the program with QPainter, each at the size the windows show it and again
// at twice that size for high-density screens ("name@2x.png", which the windows pick for any
// scale above 100 %), and writes them as PNG files into the pictures folder. The launcher's icons
// for the desktop's menu go to a second folder, one file per size the icon themes ask for.
//
// Glyphs shown on the blue windows are white; the folder icon sits in a white tree and is
// coloured; the tray logos come in white (dark desktops) and black (light desktops).

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

const QColor BLUE(0x24, 0x65, 0xb5);
const QColor WHITE(0xff, 0xff, 0xff);

using Drawing = std::function<void(QPainter&, double unit)>;

// Draws on a square canvas of `size` pixels in a 100×100 coordinate space.
QImage draw_square(int size, const Drawing& drawing)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 100.0, size / 100.0);
    drawing(painter, 100.0 / size);
    return image;
}

// One picture as the windows show it: its shown size and how to draw it at a pixel scale.
struct Picture {
    const char* name;
    std::function<QImage(int scale)> draw;
};

Picture square(const char* name, int size, Drawing drawing)
{
    return {name, [size, drawing](int scale) { return draw_square(size * scale, drawing); }};
}

// The mark: a cloud with an upward arrow cut out of it, the program's idea in one shape.
QPainterPath cloud_path()
{
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QRectF(8, 40, 34, 34));
    cloud.addEllipse(QRectF(26, 22, 46, 46));
    cloud.addEllipse(QRectF(58, 42, 34, 32));
    cloud.addRoundedRect(QRectF(25, 50, 50, 24), 4, 4);
    return cloud.simplified();
}

QPainterPath up_arrow(QPointF tip, double width, double height)
{
    QPainterPath arrow;
    const double head = height * 0.5;
    const double stem = width * 0.36;
    arrow.moveTo(tip);
    arrow.lineTo(tip.x() + width / 2, tip.y() + head);
    arrow.lineTo(tip.x() + stem / 2, tip.y() + head);
    arrow.lineTo(tip.x() + stem / 2, tip.y() + height);
    arrow.lineTo(tip.x() - stem / 2, tip.y() + height);
    arrow.lineTo(tip.x() - stem / 2, tip.y() + head);
    arrow.lineTo(tip.x() - width / 2, tip.y() + head);
    arrow.closeSubpath();
    return arrow;
}

void logo(QPainter& painter, const QColor& plate, const QColor& mark)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(2, 2, 96, 96), 22, 22);
    QPainterPath shape = cloud_path();
    shape.translate(0, 4);
    shape = shape.subtracted(up_arrow(QPointF(50, 36), 26, 36));
    painter.setBrush(mark);
    painter.drawPath(shape);
}

// The tray wants the mark alone, padded so that it does not touch the panel's edges.
void padded_logo(QPainter& painter, const QColor& colour)
{
    painter.translate(12, 12);
    painter.scale(0.76, 0.76);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    QPainterPath shape = cloud_path();
    shape = shape.subtracted(up_arrow(QPointF(50, 32), 26, 36));
    painter.drawPath(shape);
}

void check(QPainter& painter, double unit)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(WHITE);
    painter.drawEllipse(QRectF(2, 2, 96, 96));
    QPen tick(BLUE, qMax(12.0, 3 * unit), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(tick);
    painter.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(27, 52);
    mark.lineTo(43, 68);
    mark.lineTo(74, 35);
    painter.drawPath(mark);
}

void computer(QPainter& painter, double unit)
{
    const double line = qMax(8.0, 2 * unit);
    painter.setPen(QPen(WHITE, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(8, 12, 84, 56), 6, 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(WHITE);
    painter.drawRect(QRectF(44, 68, 12, 14));
    painter.drawRoundedRect(QRectF(26, 80, 48, 9), 4, 4);
}

void arrow(QPainter& painter, double unit)
{
    // Points from the computer to the cloud: three chevrons growing bolder towards the right.
    const double line = qMax(9.0, 2 * unit);
    for (int i = 0; i < 3; ++i) {
        QColor colour = WHITE;
        colour.setAlphaF(0.45 + 0.275 * i);
        painter.setPen(QPen(colour, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double x = 18 + i * 24;
        QPainterPath chevron;
        chevron.moveTo(x, 30);
        chevron.lineTo(x + 20, 50);
        chevron.lineTo(x, 70);
        painter.drawPath(chevron);
    }
}

// The boxes' icons: a coloured disc or triangle with a white sign, readable at 32 pixels.
void sign(QPainter& painter, const QColor& colour, const std::function<void(QPainter&)>& mark, bool triangle)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    if (triangle) {
        QPainterPath shape;
        shape.moveTo(50, 6);
        shape.lineTo(96, 90);
        shape.lineTo(4, 90);
        shape.closeSubpath();
        painter.setPen(QPen(colour, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(shape);
    } else {
        painter.drawEllipse(QRectF(4, 4, 92, 92));
    }
    mark(painter);
}

void information(QPainter& painter, double)
{
    sign(
        painter, BLUE,
        [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(WHITE);
            p.drawEllipse(QRectF(43, 20, 14, 14));
            p.drawRoundedRect(QRectF(43, 42, 14, 38), 5, 5);
        },
        false);
}

void warning(QPainter& painter, double)
{
    sign(
        painter, QColor(0xf5, 0x9e, 0x0b),
        [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(WHITE);
            p.drawRoundedRect(QRectF(43, 30, 14, 36), 5, 5);
            p.drawEllipse(QRectF(43, 71, 14, 14));
        },
        true);
}

void critical(QPainter& painter, double)
{
    sign(
        painter, QColor(0xd9, 0x30, 0x25),
        [](QPainter& p) {
            p.setPen(QPen(WHITE, 13, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(34, 34), QPointF(66, 66));
            p.drawLine(QPointF(66, 34), QPointF(34, 66));
        },
        false);
}

void cloud(QPainter& painter, double)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(WHITE);
    QPainterPath shape = cloud_path();
    shape.translate(0, 2);
    painter.drawPath(shape);
}

void folder(QPainter& painter, double)
{
    const QColor back(0xe0, 0xa8, 0x2e);
    const QColor front(0xf6, 0xc3, 0x4c);
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    QPainterPath tab;
    tab.moveTo(6, 22);
    tab.lineTo(38, 22);
    tab.lineTo(46, 30);
    tab.lineTo(94, 30);
    tab.lineTo(94, 84);
    tab.lineTo(6, 84);
    tab.closeSubpath();
    painter.drawPath(tab);
    painter.setBrush(front);
    painter.drawRoundedRect(QRectF(6, 38, 88, 46), 5, 5);
}

// A tidy drawing of the privacy pane of the system settings, with the program's entry switched on.
QImage full_disk_pane(int width, int height, int scale)
{
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);

    const QRectF window(4, 4, width - 8, height - 8);
    painter.setPen(QPen(QColor(0xc8, 0xcc, 0xd2), 1));
    painter.setBrush(QColor(0xf5, 0xf6, 0xf8));
    painter.drawRoundedRect(window, 10, 10);
    QPainterPath inside;
    inside.addRoundedRect(window.adjusted(1, 1, -1, -1), 9, 9);
    painter.setClipPath(inside);

    // Title bar with the three window buttons.
    const QColor buttons[] = {QColor(0xff, 0x5f, 0x57), QColor(0xfe, 0xbc, 0x2e), QColor(0x28, 0xc8, 0x40)};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(buttons[i]);
        painter.drawEllipse(QPointF(22 + i * 18, 22), 6, 6);
    }
    QFont title_font = painter.font();
    title_font.setPixelSize(13);
    title_font.setBold(true);
    painter.setFont(title_font);
    painter.setPen(QColor(0x33, 0x36, 0x3b));
    painter.drawText(QRectF(0, 10, width, 24), Qt::AlignCenter, QStringLiteral("Privacy & Security"));

    // Side bar.
    const QRectF side(4, 40, 120, window.bottom() - 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe9, 0xeb, 0xef));
    painter.drawRect(side);
    QFont item_font = painter.font();
    item_font.setBold(false);
    item_font.setPixelSize(12);
    painter.setFont(item_font);
    const char* items[] = {"General", "Appearance", "Desktop", "Privacy", "Network", "Storage"};
    for (int i = 0; i < 6; ++i) {
        const QRectF row(12, 54 + i * 28, 104, 22);
        if (i == 3) {
            painter.setBrush(QColor(0x2f, 0x7d, 0xf6));
            painter.drawRoundedRect(row, 5, 5);
            painter.setPen(WHITE);
        } else {
            painter.setPen(QColor(0x4a, 0x4e, 0x55));
        }
        painter.drawText(row.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(items[i]));
        painter.setPen(Qt::NoPen);
    }

    // The pane: heading, explanation and the list of programs with their switches.
    const double left = side.right() + 18;
    const double right = window.right() - 18;
    painter.setFont(title_font);
    painter.setPen(QColor(0x22, 0x24, 0x28));
    painter.drawText(QPointF(left, 66), QStringLiteral("Full Disk Access"));
    painter.setFont(item_font);
    painter.setPen(QColor(0x6b, 0x70, 0x78));
    painter.drawText(QRectF(left, 74, right - left, 34), Qt::TextWordWrap,
                     QStringLiteral("Allow the applications below to access all of your files."));

    const char* programs[] = {"Terminal", "Corvantis", "Mail", "Photos"};
    const double list_top = 118;
    const double row_height = 44;
    painter.setPen(QPen(QColor(0xd8, 0xdb, 0xe0), 1));
    painter.setBrush(WHITE);
    painter.drawRoundedRect(QRectF(left, list_top, right - left, row_height * 4), 8, 8);
    for (int i = 0; i < 4; ++i) {
        const double top = list_top + i * row_height;
        const bool ours = i == 1;
        if (i > 0) {
            painter.setPen(QPen(QColor(0xe6, 0xe8, 0xeb), 1));
            painter.drawLine(QPointF(left + 10, top), QPointF(right - 10, top));
        }
        // Program icon: ours is the logo, the others are plain rounded squares.
        const QRectF icon(left + 12, top + 8, 28, 28);
        painter.setPen(Qt::NoPen);
        if (ours) {
            painter.save();
            painter.translate(icon.topLeft());
            painter.scale(icon.width() / 100.0, icon.height() / 100.0);
            logo(painter, BLUE, WHITE);
            painter.restore();
        } else {
            painter.setBrush(QColor::fromHsv(40 + i * 70, 90, 200));
            painter.drawRoundedRect(icon, 7, 7);
        }
        QFont name_font = item_font;
        name_font.setBold(ours);
        painter.setFont(name_font);
        painter.setPen(QColor(0x22, 0x24, 0x28));
        painter.drawText(QRectF(icon.right() + 12, top, 200, row_height), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromLatin1(programs[i]));
        // Switch: on for the program and for one other, off for the rest.
        const bool on = ours || i == 0;
        const QRectF track(right - 52, top + 12, 38, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(on ? QColor(0x34, 0xc7, 0x59) : QColor(0xd1, 0xd4, 0xd9));
        painter.drawRoundedRect(track, 10, 10);
        painter.setBrush(WHITE);
        painter.drawEllipse(QPointF(on ? track.right() - 10 : track.left() + 10, track.center().y()), 8, 8);
        if (ours) {
            // A ring that draws the eye to the switch that matters.
            painter.setPen(QPen(QColor(0xf5, 0x9e, 0x0b), 2.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(track.adjusted(-6, -6, 6, 6), 15, 15);
        }
    }

    // The lock, open, at the foot of the pane.
    painter.setPen(QColor(0x6b, 0x70, 0x78));
    painter.setFont(item_font);
    painter.drawText(QPointF(left, list_top + row_height * 4 + 30),
                     QStringLiteral("Click the switch beside Corvantis, then restart it."));
    return image;
}

bool save(const QImage& image, const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    if (image.save(path))
        return true;
    std::fprintf(stderr, "artwork: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvantis-artwork <pictures folder> <launcher icons folder>\n");
        return 2;
    }
    const QDir pictures(QString::fromLocal8Bit(argv[1]));
    const QDir icons(QString::fromLocal8Bit(argv[2]));
    const auto blue_logo = [](QPainter& p, double) { logo(p, BLUE, WHITE); };
    const Picture shown[] = {
        square("logo", 64, blue_logo),
        square("logo_padded", 64, [](QPainter& p, double) { padded_logo(p, WHITE); }),
        square("logo_padded_black", 64, [](QPainter& p, double) { padded_logo(p, Qt::black); }),
        square("check", 20, check),
        square("computer", 24, computer),
        square("arrow", 50, arrow),
        square("cloud", 32, cloud),
        square("folder", 16, folder),
        square("information", 32, information),
        square("warning", 32, warning),
        square("critical", 32, critical),
        {"full_disk_screenshot", [](int scale) { return full_disk_pane(450, 403, scale); }},
    };
    bool ok = true;
    for (const Picture& picture : shown) {
        const QString name = QString::fromLatin1(picture.name);
        ok &= save(picture.draw(1), pictures, name + QStringLiteral(".png"));
        ok &= save(picture.draw(2), pictures, name + QStringLiteral("@2x.png"));
    }
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512})
        ok &= save(draw_square(size, blue_logo), icons, QStringLiteral("corvantis-%1.png").arg(size));
    return ok ? 0 : 1;
}
