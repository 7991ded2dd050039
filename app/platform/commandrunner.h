#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

struct CommandResult {
    bool started = false;
    int exit_code = -1;
    QByteArray standard_output;
};

// Every outside command of the platform layer (schtasks, launchctl, open, the command
// interpreter) and the registry write pass through here, so that tests can record them.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs to the end, capturing standard output.
    virtual CommandResult run(const QStringList& command) = 0;
    // Starts without waiting; on Windows without a console window.
    virtual bool start_detached(const QStringList& command) = 0;
    // Starts `program` without waiting and hands it `command_line` exactly as written, for a
    // program that parses its command line by its own rules (the Windows command interpreter)
    // rather than by the per-argument quoting above. Windows only; elsewhere it starts nothing
    // and returns false.
    virtual bool start_detached_native(const QString& program, const QString& command_line) = 0;
    // Sets a text value under the current user's registry key (Windows).
    virtual bool set_user_registry_value(const QString& key, const QString& name, const QString& value) = 0;
};

CommandRunner& command_runner();
// Installs another runner (tests); nullptr restores the system's.
void set_command_runner(CommandRunner* runner);

}  // namespace corvantis
