#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace corvantis::style {

// The one look every blue window shares. A form names the element each widget wears in the
// widget's dynamic property "styleElement" (Window, LoginWindow, Panel, Input, Document, Button,
// PaddedButton, MenuButton, Clear, ClearText, ClearLink, ClearBackground, TabBar); apply_look()
// turns the names into style sheets, so the style sheets themselves live here only. GUI thread
// only.

// The style sheet of a named element; nothing for a name that is no element.
std::optional<QString> element(const QString& name);

// Gives `root` and every widget below it that names an element that element's style sheet.
// A name that is no element leaves the widget as it is and is reported through qWarning.
void apply_look(QWidget& root);

}  // namespace corvantis::style
