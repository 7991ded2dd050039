#pragma once

#include <QString>

class QComboBox;

namespace corvantis {

// The language list of the sign-in and settings windows: each language by its own name, its code
// (the stored value) as the item's data. GUI thread.

// Fills the box with every language the program speaks and selects `code` (the first language
// when the program does not speak it).
void fill_language_box(QComboBox& box, const QString& code);
// The code of the language selected.
QString chosen_language(const QComboBox& box);

}  // namespace corvantis
