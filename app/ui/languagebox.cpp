/*
 * Loads a combo box with languages while its signals are blocked, and reads the chosen code back
 * from the item data.
 */
#include "ui/languagebox.h"

#include "core/translator.h"

#include <QComboBox>

namespace corvantis {

void fill_language_box(QComboBox& box, const QString& code)
{
    const QSignalBlocker quiet(box);
    box.clear();
    for (const QString& language : program_languages())
        box.addItem(language_name(language), language);
    // An unknown code makes findData() return -1, which max() turns into index 0.
    box.setCurrentIndex(std::max(0, box.findData(code)));
}

QString chosen_language(const QComboBox& box)
{
    return box.currentData().toString();
}

}  // namespace corvantis
