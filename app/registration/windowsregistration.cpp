/*
 * Registers the Windows starts: a Run value for the logon and scheduled tasks for the hourly
 * keep-alive and the updater. Each task is made in two rounds. It is created from plain schtasks
 * arguments, then its definition is read back as XML, edited and registered over the first. The
 * second round exists for settings that the arguments do not carry.
 */
#include "registration/windowsregistration.h"

#include "core/paths.h"
#include "platform/commandrunner.h"
#include "registration/registrationfiles.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <optional>

namespace corvantis {
namespace {

const QString SCHTASKS = QStringLiteral("schtasks");

// Qt writes paths with '/', which Windows command-line tools can take for the start of an option:
// C:/Data/task.xml becomes C:\Data\task.xml.
QString windows_form(QString path)
{
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Keeps a path with spaces together in a stored command line; without the quotes, C:\Program Files
// (x86)\... could be split after "C:\Program". The text itself must hold no quote.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Invalid bytes would otherwise turn into replacement characters and end up in the registered
// task. Empty input gives empty text, not nullopt.
std::optional<QString> decode_utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The edited definition lives only in a private folder, removed with it on every path.
Result register_definition(const QString& name, const QString& task_xml)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return Result::failure(QStringLiteral("Cannot create a temporary folder: ") + folder.errorString());
    const QString path = folder.filePath(QStringLiteral("task.xml"));
    QFile file(path);
    const QByteArray content = task_xml.toUtf8();
    // Comparing the size and flushing bring a full disk to light here, before schtasks reads a
    // shortened definition.
    if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(content) != content.size() || !file.flush())
        return Result::failure(QStringLiteral("Cannot write the task definition: ") + file.errorString());
    file.close();
    // "/f" overwrites the task of the same name without asking. The file must last until the
    // command has finished; the folder is deleted when this function returns.
    command_runner().run({SCHTASKS, QStringLiteral("/create"), QStringLiteral("/xml"), windows_form(path),
                          QStringLiteral("/f"), QStringLiteral("/tn"), name});
    return Result::success();
}

}  // namespace

QString windows_keep_alive_command(bool forward_slashes)
{
    QString executable = WINDOWS_INSTALLED_EXECUTABLE;
    if (forward_slashes)
        executable.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The options are spelled out here, apart from KEEP_ALIVE_ARGUMENTS, so a change to one must
    // be made in both.
    return quoted(executable) + QStringLiteral(" --open-minimized --no-reload-scripts");
}

Result set_windows_run_key(const QString& name, const QString& value)
{
    if (!command_runner().set_user_registry_value(WINDOWS_RUN_KEY, name, value))
        return Result::failure(QStringLiteral("Cannot write the registry value '%1'").arg(name));
    return Result::success();
}

QString allow_battery_and_unlimited_run_time(QString task_xml)
{
    static const QString battery_disallowed
        = QStringLiteral("<DisallowStartIfOnBatteries>true</DisallowStartIfOnBatteries>");
    static const QString battery_allowed_without_time_limit = QStringLiteral(
        "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries><ExecutionTimeLimit>PT0S</ExecutionTimeLimit>");
    // A plain text replacement: a definition without exactly this element comes back unchanged.
    // PT0S, a duration of zero, means no time limit to the Task Scheduler.
    return task_xml.replace(battery_disallowed, battery_allowed_without_time_limit);
}

Result add_windows_task(const QString& name, const QStringList& command)
{
    // `command` holds everything but the name, which is added here so that creation, query and
    // second registration all use the same one.
    command_runner().run(command + QStringList{QStringLiteral("/tn"), name});
    const CommandResult query = command_runner().run(
        {SCHTASKS, QStringLiteral("/query"), QStringLiteral("/xml"), QStringLiteral("/tn"), name});
    const std::optional<QString> task_xml = decode_utf8(query.standard_output);
    if (!task_xml)
        return Result::failure(QStringLiteral("The definition of the task '%1' is not UTF-8 text").arg(name));
    return register_definition(name, allow_battery_and_unlimited_run_time(*task_xml));
}

void remove_windows_task(const QString& name)
{
    command_runner().run({SCHTASKS, QStringLiteral("/delete"), QStringLiteral("/tn"), name, QStringLiteral("/f")});
}

Result load_keep_alive_script_win()
{
    // The Run value comes first; if it cannot be written, no task is created.
    const Result run_value = set_windows_run_key(WINDOWS_RUN_VALUE_NAME, windows_keep_alive_command(false));
    if (!run_value.ok())
        return run_value;
    return add_windows_task(KEEP_ALIVE_TASK_NAME,
                            {SCHTASKS, QStringLiteral("/create"), QStringLiteral("/tr"),
                             windows_keep_alive_command(true), QStringLiteral("/sc"), QStringLiteral("HOURLY"),
                             QStringLiteral("/f")});
}

Result load_updater_script_win()
{
    const Result copied = copy_replacing(WIN_UPDATER_PATH(), WIN_UPDATER_DEST_PATH());
    if (!copied.ok())
        return copied;
    // "/rl HIGHEST" runs the updater with the highest rights its user has. The copy is already in
    // place when the task is created.
    return add_windows_task(UPDATER_TASK_NAME,
                            {SCHTASKS, QStringLiteral("/create"), QStringLiteral("/tr"),
                             quoted(windows_form(WIN_UPDATER_DEST_PATH())), QStringLiteral("/sc"),
                             QStringLiteral("HOURLY"), QStringLiteral("/rl"), QStringLiteral("HIGHEST"),
                             QStringLiteral("/f")});
}

void unload_updater_script_win()
{
    // The task goes before the file it starts, so no new hourly run is due while the file is
    // deleted.
    remove_windows_task(UPDATER_TASK_NAME);
    const QString copy = WIN_UPDATER_DEST_PATH();
    delete_registered_copy(copy, windows_form(copy));
}

void unload_keep_alive_script_win()
{
    remove_windows_task(KEEP_ALIVE_TASK_NAME);
}

}  // namespace corvantis
