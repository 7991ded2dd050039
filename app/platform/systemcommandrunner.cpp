/*
 * Starts programs as child processes, either waiting and collecting their output or leaving them
 * to run detached, and writes values to the user's registry on Windows. A command list holds the
 * program first and then its arguments; no shell comes between, so spaces in an argument need no
 * quoting by the caller. An empty list is turned down before a process is made.
 */
#include "platform/systemcommandrunner.h"

#include "platform/processflags.h"

#include <QProcess>
#include <QSettings>

namespace corvantis {
namespace {

// Console programs started on Windows would otherwise flash a console window.
void hide_console_window(QProcess& process)
{
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NO_WINDOW; });
#else
    Q_UNUSED(process)
#endif
}

}  // namespace

CommandResult SystemCommandRunner::run(const QStringList& command)
{
    CommandResult result;
    if (command.isEmpty())
        return result;
    QProcess process;
    // Errors go to this program's own standard error, so the collected output holds standard
    // output alone.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hide_console_window(process);
    process.start(command.first(), command.mid(1));
    // The -1 waits without a limit, so the calling thread is held up for as long as the command
    // runs.
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        return result;
    result.started = true;
    // A crashed process has no meaningful exit code; -1 stands in for it, with started still true.
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standard_output = process.readAllStandardOutput();
    return result;
}

bool SystemCommandRunner::start_detached(const QStringList& command)
{
    if (command.isEmpty())
        return false;
    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    hide_console_window(process);
    return process.startDetached();
}

bool SystemCommandRunner::start_detached_native(const QString& program, const QString& command_line)
{
#ifdef Q_OS_WIN
    QProcess process;
    process.setProgram(program);
    // Passes the line on as it is, without the quoting Qt applies to an argument list.
    process.setNativeArguments(command_line);
    hide_console_window(process);
    return process.startDetached();
#else
    Q_UNUSED(program)
    Q_UNUSED(command_line)
    return false;
#endif
}

bool SystemCommandRunner::set_user_registry_value(const QString& key, const QString& name, const QString& value)
{
#ifdef Q_OS_WIN
    QSettings registry(QStringLiteral("HKEY_CURRENT_USER\\") + key, QSettings::NativeFormat);
    registry.setValue(name, value);
    // A failed write may show only once the value is written out, so sync() has to come before
    // status().
    registry.sync();
    return registry.status() == QSettings::NoError;
#else
    Q_UNUSED(key)
    Q_UNUSED(name)
    Q_UNUSED(value)
    return false;
#endif
}

}  // namespace corvantis
