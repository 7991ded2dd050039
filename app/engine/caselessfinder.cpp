/*
 * Marks in a table of 65536 bits which UTF-16 units fold like the text's first unit, then walks
 * the searched string and runs Qt's full comparison only at marked places.
 */
#include "engine/caselessfinder.h"

#include <QChar>

#include <algorithm>

namespace corvantis {

CaselessFinder::CaselessFinder(QStringView text)
    : text_(text)
    , by_qt_(QChar::isSurrogate(text.front().unicode()))
{
    if (by_qt_)
        return;
    // Beside the other case, letters such as the Kelvin sign fold to a plain one.
    const char16_t folded = QChar::toCaseFolded(text.front().unicode());
    // The counter is wider than 16 bits, since a char16_t would wrap before reaching 0x10000. Unit
    // 65 is bit 1 of word 1.
    for (char32_t unit = 0; unit < 0x10000; ++unit) {
        if (!QChar::isSurrogate(unit) && QChar::toCaseFolded(char16_t(unit)) == folded)
            starts_[unit / 64] |= quint64(1) << (unit % 64);
    }
}

qsizetype CaselessFinder::find(QStringView within, qsizetype from) const
{
    if (by_qt_)
        return within.indexOf(text_, from, Qt::CaseInsensitive);
    const char16_t* units = within.utf16();
    // Negative when `within` is the shorter one; the loop then does not run.
    const qsizetype last = within.size() - text_.size();
    for (qsizetype at = std::max<qsizetype>(from, 0); at <= last; ++at) {
        const char16_t unit = units[at];
        if ((starts_[unit / 64] >> (unit % 64)) & 1
            && QStringView(units + at, text_.size()).compare(text_, Qt::CaseInsensitive) == 0)
            return at;
    }
    return -1;
}

}  // namespace corvantis
