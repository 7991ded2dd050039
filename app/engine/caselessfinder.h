#pragma once

#include <QStringView>
#include <QtGlobal>

namespace corvantis {

// Finds one text again and again in long texts, ignoring case exactly as
// QStringView::indexOf(..., Qt::CaseInsensitive) does, but several times faster for a short text:
// a start is only tried where the unit folds to what the text's first one folds to (looked up in a
// table made once), and each start by Qt's own comparison. A text that begins with a surrogate
// goes to Qt's search. Made for one search; any thread, read only once made.
class CaselessFinder {
public:
    // `text` must outlive the finder and not be empty.
    explicit CaselessFinder(QStringView text);

    // Where `text` begins in `within` at or after `from`; -1 when nowhere.
    qsizetype find(QStringView within, qsizetype from) const;

private:
    QStringView text_;
    bool by_qt_ = false;
    // One bit a UTF-16 unit: whether it folds to the text's first unit.
    quint64 starts_[0x10000 / 64] = {};
};

}  // namespace corvantis
