/*
 * Formats sizes and counts independently of the user's locale.
 */
#include "core/sizetext.h"

#include <cmath>

namespace corvantis {

QString pretty_bytes(double num, const QString& suffix)
{
    static const char* const prefixes[] = {"", "K", "M", "G", "T", "P", "E", "Z"};
    // 1536 fails the first test, becomes 1.5 and returns as "1.50 KB".
    for (const char* prefix : prefixes) {
        if (std::fabs(num) < 1024.0)
            return QString::asprintf("%3.2f %s", num, prefix) + suffix;
        num /= 1024.0;
    }
    return QString::asprintf("%.2f Y", num) + suffix;
}

QString format_selected_files(qint64 files_done, qint64 bytes_done)
{
    QString count = QString::number(files_done);
    // The sign is set aside, or "-123" would become "-,123".
    const bool negative = count.startsWith(QLatin1Char('-'));
    if (negative)
        count.remove(0, 1);
    // Working from the right keeps the remaining positions valid: 1234567 gets commas at 4, then
    // at 1, giving "1,234,567".
    for (qsizetype at = count.size() - 3; at > 0; at -= 3)
        count.insert(at, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + count + QStringLiteral(" files / ")
        + pretty_bytes(static_cast<double>(bytes_done));
}

}  // namespace corvantis
