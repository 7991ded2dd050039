/*
 * Turns the argument list into start-up options, or into the text for a help request or a usage
 * error. parse_command_line() takes the arguments in order and has resolve() match each against
 * the long options, where an unambiguous beginning is enough. Unknown arguments are gathered while
 * the loop goes on, whereas help and ambiguity return at once. Nothing is printed here; the
 * outcome and its message go back to the caller.
 */
#include "program/commandline.h"

#include <QFileInfo>

namespace corvantis {
namespace {

const QString HELP = QStringLiteral("--help");
const QString OPEN_MINIMIZED = QStringLiteral("--open-minimized");
const QString NO_RELOAD_SCRIPTS = QStringLiteral("--no-reload-scripts");

QString usage_line(const QString& program)
{
    return QStringLiteral("usage: ") + program + QStringLiteral(" [-h] [--open-minimized] [--no-reload-scripts]\n");
}

QString help_text(const QString& program)
{
    return usage_line(program)
        + QStringLiteral("\n"
                         "Corvantis keeps this computer backed up to your cloud storage.\n"
                         "\n"
                         "options:\n"
                         "  -h, --help           show this help message and exit\n"
                         "  --open-minimized     start in the system tray without showing the window\n"
                         "  --no-reload-scripts  do not reload the start-up registrations\n");
}

// One match fills option, several set ambiguous and list the candidates, and an unknown argument
// leaves everything empty.
struct Resolution {
    QString option;  // the full option name, when the argument stands for exactly one
    bool ambiguous = false;
    QStringList candidates;
};

Resolution resolve(const QString& argument)
{
    if (argument == QLatin1String("-h"))
        return {HELP, false, {}};
    // A bare "--" begins every option and would count as ambiguous, so at least one more character
    // is required. Anything shorter or without the two dashes is unknown.
    if (!argument.startsWith(QLatin1String("--")) || argument.size() < 3)
        return {};
    QStringList matches;
    for (const QString& option : {HELP, OPEN_MINIMIZED, NO_RELOAD_SCRIPTS}) {
        // An exact name wins at once, even if another option should begin with it.
        if (option == argument)
            return {option, false, {}};
        if (option.startsWith(argument))
            matches.append(option);
    }
    // The present options differ in their first letter, so "--o" already settles on
    // --open-minimized. Text after a full name, as in "--help=1", matches nothing, because the
    // option must start with the argument and not the other way round.
    if (matches.size() == 1)
        return {matches.first(), false, {}};
    return {QString(), matches.size() > 1, matches};
}

}  // namespace

CommandLineParse parse_command_line(const QString& program, const QStringList& arguments)
{
    // Only the last part of the path appears in messages: /usr/bin/corvantis is shown as
    // corvantis.
    const QString name = QFileInfo(program).fileName();
    CommandLineParse parse;
    // Fills in the shared parse and returns a copy, so a caller can return the failure in one
    // statement. Options set by earlier arguments stay in it.
    const auto fail = [&](const QString& complaint) {
        parse.outcome = CommandLineParse::Outcome::UsageError;
        parse.message = usage_line(name) + name + QStringLiteral(": error: ") + complaint + QLatin1Char('\n');
        return parse;
    };
    // Help and ambiguity end the parse where they stand; unknown arguments are all named at the end.
    QStringList unrecognized;
    for (const QString& argument : arguments) {
        const Resolution resolution = resolve(argument);
        if (resolution.ambiguous)
            return fail(QStringLiteral("ambiguous option: ") + argument + QStringLiteral(" could match ")
                        + resolution.candidates.join(QStringLiteral(", ")));
        if (resolution.option.isEmpty())
            unrecognized.append(argument);
        else if (resolution.option == HELP) {
            // Help wins over unknown arguments before it: "--bogus --help" shows the help, since
            // the gathered ones are reported only after the loop.
            parse.outcome = CommandLineParse::Outcome::Help;
            parse.message = help_text(name);
            return parse;
        } else if (resolution.option == OPEN_MINIMIZED)
            parse.options.open_minimized = true;
        else
            parse.options.reload_scripts = false;
    }
    if (!unrecognized.isEmpty())
        return fail(QStringLiteral("unrecognized arguments: ") + unrecognized.join(QLatin1Char(' ')));
    return parse;
}

}  // namespace corvantis
