/*
 * Picks the tray logo from the palette's brightness unless an override is set.
 */
#include "ui/traytheme.h"

#include "core/paths.h"

#include <QGuiApplication>
#include <QPalette>

namespace corvantis {
namespace {

std::optional<bool> dark_override;

}  // namespace

bool desktop_is_dark()
{
    if (dark_override)
        return *dark_override;
    // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void set_desktop_dark_override(std::optional<bool> dark)
{
    dark_override = dark;
}

QString tray_icon_path()
{
    return desktop_is_dark() ? LOGO_PADDED_WHITE() : LOGO_PADDED_BLACK();
}

}  // namespace corvantis
