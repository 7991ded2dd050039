/*
 * Builds and recognises texts that carry a round number at both ends.
 */
#include "savedvalues.h"

#include <QRegularExpression>

namespace corvantis::durability {

// Example: ("status", 7, 3) gives "status 7 xxx end 7".
QString round_text(const QString& what, quint64 round, int padding)
{
    return QStringLiteral("%1 %2 %3 end %2").arg(what).arg(round).arg(QString(padding, QLatin1Char('x')));
}

// "status 7 xxx end 8" matches the pattern but yields nothing, as the rounds differ.
std::optional<quint64> round_of(const QString& what, const QString& text)
{
    const QRegularExpression whole(QStringLiteral("^%1 (\\d+) x* end (\\d+)$").arg(QRegularExpression::escape(what)));
    const QRegularExpressionMatch match = whole.match(text);
    if (!match.hasMatch() || match.captured(1) != match.captured(2))
        return std::nullopt;
    return match.captured(1).toULongLong();
}

}  // namespace corvantis::durability
