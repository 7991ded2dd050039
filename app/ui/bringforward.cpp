/*
 * Clears only the minimised bit, so a maximised window stays maximised, before showing, raising
 * and activating it.
 */
#include "ui/bringforward.h"

#include <QWidget>

namespace corvantis {

void bring_forward(QWidget& window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace corvantis
