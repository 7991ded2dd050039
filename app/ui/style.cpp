#include "ui/style.h"

#include <QHash>
#include <QVariant>
#include <QWidget>

namespace corvantis::style {
namespace {

// The declarations in their order, as the widgets wear them. A button with the keyboard focus wears
// an amber ring, which shows on the white buttons and the blue windows alike.
const QHash<QString, QString>& elements()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("Window"), QStringLiteral("background: #2465b5;\ncolor: #ffffff;")},
        {QStringLiteral("LoginWindow"), QStringLiteral("background: #2465b5;\ncolor: #fff;")},
        {QStringLiteral("Panel"), QStringLiteral("background: rgba(255,255,255,0.1);\nborder-radius: 5px;")},
        // Lists of folders and files, the same in every window and on every platform style.
        {QStringLiteral("List"),
         QStringLiteral("QAbstractItemView {\n  background: #2465b5;\n  color: #ffffff;\n"
                        "  border: 1px solid rgba(255,255,255,0.3);\n}")},
        {QStringLiteral("Input"), QStringLiteral("background: #fff;\ncolor: #0b5ed7;")},
        // A text read as it is, such as the lines of a file, dark on white like a page.
        {QStringLiteral("Document"),
         QStringLiteral("QPlainTextEdit {\n  background: #fff;\n  color: #1f2328;\n"
                        "  border: 1px solid rgba(255,255,255,0.3);\n}")},
        {QStringLiteral("Button"),
         QStringLiteral("QPushButton {\n  background: #fff;\n  color: #0b5ed7;\n  border-radius: 5px;\n}\n"
                        "QPushButton:hover {\n  background: #f3f7fb;\n  color: #0b5ed7;\n  border-radius: 5px;\n}\n"
                        "QPushButton:pressed {\n  background: #cddcee;\n  color: #0b5ed7;\n  border-radius: 5px;\n}\n"
                        "QPushButton:focus {\n  border: 2px solid #f59e0b;\n}")},
        // A button in a row whose texts run long in some languages keeps room on both sides of its
        // text, so that the text does not touch the button's edges.
        {QStringLiteral("PaddedButton"),
         QStringLiteral("QPushButton {\n  background: #fff;\n  color: #0b5ed7;\n  border-radius: 5px;\n"
                        "  padding: 0 10px;\n}\n"
                        "QPushButton:hover {\n  background: #f3f7fb;\n  color: #0b5ed7;\n  border-radius: 5px;\n}\n"
                        "QPushButton:pressed {\n  background: #cddcee;\n  color: #0b5ed7;\n  border-radius: 5px;\n}\n"
                        "QPushButton:focus {\n  border: 2px solid #f59e0b;\n}")},
        // A button that opens a menu keeps room on its right for the menu's arrow, so that a long
        // text does not run under it.
        {QStringLiteral("MenuButton"),
         QStringLiteral("QPushButton {\n  background: #fff;\n  color: #0b5ed7;\n  border-radius: 5px;\n"
                        "  padding: 0 20px 0 8px;\n}\n"
                        "QPushButton:hover {\n  background: #f3f7fb;\n  color: #0b5ed7;\n  border-radius: 5px;\n}\n"
                        "QPushButton:pressed {\n  background: #cddcee;\n  color: #0b5ed7;\n  border-radius: 5px;\n}\n"
                        "QPushButton:focus {\n  border: 2px solid #f59e0b;\n}\n"
                        "QPushButton::menu-indicator {\n  subcontrol-origin: padding;\n"
                        "  subcontrol-position: right center;\n  right: 6px;\n}")},
        // The menu a button opens, which would otherwise take the blue window's white text.
        {QStringLiteral("Menu"),
         QStringLiteral("QMenu {\n  background: #fff;\n  color: #0b5ed7;\n  border: 1px solid #cddcee;\n"
                        "  padding: 2px;\n}\n"
                        "QMenu::item {\n  padding: 4px 20px;\n}\n"
                        "QMenu::item:selected {\n  background: #cddcee;\n}")},
        // A bar that moves while something of unknown length runs, white on the blue windows.
        {QStringLiteral("BusyBar"),
         QStringLiteral("QProgressBar {\n  background: rgba(255,255,255,0.2);\n  border: 0;\n  border-radius: 4px;\n}\n"
                        "QProgressBar::chunk {\n  background: #fff;\n  border-radius: 4px;\n}")},
        {QStringLiteral("Clear"), QStringLiteral("background: none; border:0;")},
        {QStringLiteral("ClearText"), QStringLiteral("background: none; border:0; color: #fff;")},
        {QStringLiteral("ClearLink"), QStringLiteral("background: none; border:0; color: rgb(255,255,255);")},
        {QStringLiteral("ClearBackground"), QStringLiteral("background: none;")},
        {QStringLiteral("TabBar"),
         QStringLiteral("QTabBar {\n  border-radius: 5px;\n  padding: 5px 20px;\n}\n"
                        "QTabBar::tab {\n  border-radius: 5px;\n  padding: 5px 20px;\n"
                        "  background: rgba(255,255,255,0.1);\n}\n"
                        "QTabBar::tab:hover {\n  background: rgba(255,255,255,0.2);\n}\n"
                        "QTabBar::tab:selected {\n  color: #0b5ed7;\n  background: #f3f7fb;\n}")},
    };
    return table;
}

void apply_to(QWidget& widget)
{
    const QVariant name = widget.property("styleElement");
    if (!name.isValid())
        return;
    if (const std::optional<QString> sheet = element(name.toString()))
        widget.setStyleSheet(*sheet);
    else
        qWarning("%s names no style element: %s", qPrintable(widget.objectName()), qPrintable(name.toString()));
}

}  // namespace

std::optional<QString> element(const QString& name)
{
    const auto found = elements().constFind(name);
    if (found == elements().constEnd())
        return std::nullopt;
    return *found;
}

void apply_look(QWidget& root)
{
    apply_to(root);
    for (QWidget* child : root.findChildren<QWidget*>())
        apply_to(*child);
}

}  // namespace corvantis::style
