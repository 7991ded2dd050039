/*
 * Starts with the chosen paths, less "/", as unnamed and strikes each one off when an engine
 * message names it; what is left at the end is missing.
 */
#include "restore/restoredentries.h"

#include "engine/restorefilter.h"

namespace corvantis {

RestoredEntries::RestoredEntries(const QStringList& chosen)
{
    for (const QString& path : covering_paths(chosen)) {
        if (path != QLatin1String("/"))
            looked_for_ << path;
    }
    unnamed_ = QSet<QString>(looked_for_.begin(), looked_for_.end());
}

void RestoredEntries::add(const QJsonObject& message)
{
    if (message.value(QStringLiteral("message_type")).toString() != QLatin1String("verbose_status"))
        return;
    // Only an entry the engine removed from the target ("deleted") is not one it brought back.
    const QString action = message.value(QStringLiteral("action")).toString();
    // A deleted entry must not count, or a chosen file the engine removed would pass as brought
    // back.
    if (action != QLatin1String("restored") && action != QLatin1String("updated")
        && action != QLatin1String("unchanged"))
        return;
    named_any_ = true;
    unnamed_.remove(message.value(QStringLiteral("item")).toString());
}

QStringList RestoredEntries::missing() const
{
    // Walks the list, since a QSet would lose the order chosen.
    QStringList paths;
    for (const QString& path : looked_for_) {
        if (unnamed_.contains(path))
            paths << path;
    }
    return paths;
}

}  // namespace corvantis
