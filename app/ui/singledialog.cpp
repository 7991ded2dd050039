/*
 * Keeps one entry per dialog kind in a shared map: the constructor claims it, show_as() names its
 * window and the destructor frees it.
 */
#include "ui/singledialog.h"

#include <QApplication>
#include <QMap>
#include <QPointer>
#include <QWidget>

namespace corvantis {
namespace {

struct Holder {
    bool held = false;
    // Turns null by itself when the widget is destroyed, so a later request never raises a
    // dangling window.
    QPointer<QWidget> window;
};

QMap<DialogKind, Holder>& holders()
{
    static QMap<DialogKind, Holder> all;
    return all;
}

void bring_forward(QWidget* window)
{
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

SingleDialog::SingleDialog(DialogKind kind)
    : kind_(kind)
{
    Holder& holder = holders()[kind];
    if (holder.held) {
        bring_forward(holder.window ? holder.window.data() : QApplication::activeModalWidget());
        // held_ stays false here, so this object's destructor leaves the first holder's entry
        // alone.
        return;
    }
    holder = {true, nullptr};
    held_ = true;
}

SingleDialog::~SingleDialog()
{
    if (held_)
        holders().remove(kind_);
}

void SingleDialog::show_as(QWidget* dialog) const
{
    if (held_)
        holders()[kind_].window = dialog;
}

}  // namespace corvantis
