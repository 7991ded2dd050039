/*
 * Picks the message for a search from the number of matches and the number of paths actually
 * returned.
 */
#include "restore/restoresearch.h"

#include "core/translator.h"

namespace corvantis {

QString search_status_text(const QString& text, const FolderMap::Matches& matches)
{
    // Comes first, so that an empty field is not answered with the message that nothing matches.
    if (text.isEmpty())
        return QString();
    if (matches.total == 0)
        return translate(QStringLiteral("RestoreDialog"), QStringLiteral("Nothing in this backup matches."));
    // With 12 matches and 12 paths the total says it all; with 350 matches and 200 paths the last
    // message gives both.
    if (matches.total <= matches.paths.size())
        return translate(QStringLiteral("RestoreDialog"), QStringLiteral("Found: %{count}"),
                         {{QStringLiteral("count"), qlonglong(matches.total)}});
    return translate(QStringLiteral("RestoreDialog"),
                     QStringLiteral("Showing the first %{shown} of %{count} matches. Type more to narrow the search."),
                     {{QStringLiteral("shown"), qlonglong(matches.paths.size())},
                      {QStringLiteral("count"), qlonglong(matches.total)}});
}

}  // namespace corvantis
