#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

struct CommandLineOptions {
    bool open_minimized = false;
    bool reload_scripts = true;
};

struct CommandLineParse {
    enum class Outcome { Run, Help, UsageError };
    Outcome outcome = Outcome::Run;
    CommandLineOptions options;
    // The usage text for Help; the usage text and the complaint for UsageError.
    QString message;
};

// Two flags and the help option; an unambiguous beginning of an option counts as the option.
CommandLineParse parse_command_line(const QString& program, const QStringList& arguments);

}  // namespace corvantis
