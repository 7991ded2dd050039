#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace corvantis {

// Which of the chosen paths of one restore the engine brought back, told by its own messages, so
// that a restore whose engine ended well but left chosen files behind is never called complete.
//
// At its second verbosity the engine names, in a "verbose_status" message, every entry it
// restored, replaced or found in place; a chosen folder counts once the engine names the folder
// itself, which it restores with all it holds. Paths below a chosen folder are not looked for on
// their own, and neither is "/": the whole backup has no entry of its own, and with nothing
// chosen there is nothing to compare. One object per restore, used by one thread at a time.
class RestoredEntries {
public:
    explicit RestoredEntries(const QStringList& chosen);

    // One JSON message of the engine's restore output; any other than an entry's is passed over.
    void add(const QJsonObject& message);

    // The chosen paths the engine never named, in the order chosen.
    QStringList missing() const;
    // Whether the engine named any entry at all, chosen or below a chosen folder.
    bool any_brought_back() const { return named_any_; }

private:
    QStringList looked_for_;
    // Of those, the ones the engine has not named yet.
    QSet<QString> unnamed_;
    bool named_any_ = false;
};

}  // namespace corvantis
