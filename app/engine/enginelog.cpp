/*
 * Turns a command and an environment into readable text, with one quoting rule for arguments and
 * values. The result is for people, not for a shell: a character such as $ does not lead to
 * quotes.
 */
#include "engine/enginelog.h"

#include "core/secrets.h"

#include <algorithm>

namespace corvantis {
namespace {

QString quoted_if_needed(const QString& argument)
{
    // An empty argument is not plain, so it shows as "" instead of vanishing between two blanks.
    const bool plain = !argument.isEmpty() && std::none_of(argument.begin(), argument.end(), [](QChar c) {
        return c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\');
    });
    if (plain)
        return argument;
    QString escaped = argument;
    // Backslashes are doubled first; in the other order those just added before quotes would be
    // doubled too.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace

QString describe_command(const QStringList& command)
{
    QStringList parts;
    parts.reserve(command.size());
    for (const QString& argument : command)
        parts << quoted_if_needed(argument);
    return parts.join(QLatin1Char(' '));
}

QString describe_environment(const QProcessEnvironment& environment)
{
    QStringList names = environment.keys();
    std::sort(names.begin(), names.end());
    QStringList pairs;
    pairs.reserve(names.size());
    for (const QString& name : names) {
        // The mask is chosen before quoting, so a secret value never enters the pairs.
        const QString value = is_secret_name(name) ? SECRET_MASK : environment.value(name);
        pairs << name + QLatin1Char('=') + quoted_if_needed(value);
    }
    return pairs.join(QLatin1Char(' '));
}

}  // namespace corvantis
