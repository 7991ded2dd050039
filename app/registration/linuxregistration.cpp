/*
 * Registers and removes the keep-alive start as files that the desktop and systemd read. Loading
 * writes the autostart entry first and adds the service and timer units only when a user manager
 * answers. systemctl is then told to read the new units and start the timer. Unloading stops the
 * timer before its files go, and removes the autostart entry last.
 */
#include "registration/linuxregistration.h"

#include "core/atomicfile.h"
#include "core/paths.h"
#include "platform/commandrunner.h"
#include "registration/desktopentry.h"
#include "registration/registrationfiles.h"
#include "registration/systemdunits.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace corvantis {
namespace {

CommandResult systemctl(const QStringList& arguments)
{
    return command_runner().run(QStringList{QStringLiteral("systemctl"), QStringLiteral("--user")} + arguments);
}

Result write_registration_file(const QString& path, const QByteArray& content)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return Result::failure(QStringLiteral("Cannot create the folder '%1'").arg(folder));
    return write_file_atomically(path, content, SHARED_READABLE_FILE);
}

Result load_keep_alive_timer(const QString& executable)
{
    // The service is written before the timer, so a failure here never leaves a timer with no
    // service to start.
    Result written = write_registration_file(KEEP_ALIVE_SERVICE_DEST_PATH(), keep_alive_service_unit(executable));
    if (!written.ok())
        return written;
    written = write_registration_file(KEEP_ALIVE_TIMER_DEST_PATH(), keep_alive_timer_unit());
    if (!written.ok())
        return written;
    // The manager works from the unit files it has already read, so it must reload before it is
    // asked to enable a new or changed timer.
    systemctl({QStringLiteral("daemon-reload")});
    // "--now" starts the timer in this session too; "enable" alone would wait for the next logon.
    systemctl({QStringLiteral("enable"), QStringLiteral("--now"), KEEP_ALIVE_TIMER_NAME});
    return Result::success();
}

}  // namespace

bool user_systemd_present()
{
    static const QStringList taking_jobs{QStringLiteral("initializing"), QStringLiteral("starting"),
                                         QStringLiteral("running"), QStringLiteral("degraded")};
    // The printed word decides, not the exit status: the command exits non-zero for every state
    // but "running", while a "degraded" manager, one with failed units, still takes jobs.
    const CommandResult answer = systemctl({QStringLiteral("is-system-running")});
    if (!answer.started)
        return false;
    const QString state = QString::fromUtf8(answer.standard_output).trimmed();
    return taking_jobs.contains(state);
}

Result load_keep_alive_script_linux()
{
    // Absolute paths, because the files are read later by processes with another working
    // directory.
    const QString executable = QFileInfo(running_executable_path()).absoluteFilePath();
    const QString icon = QFileInfo(LOGO_PATH()).absoluteFilePath();
    const Result entry = write_registration_file(AUTOSTART_ENTRY_DEST_PATH(), autostart_entry(executable, icon));
    if (!entry.ok())
        return entry;
    // Without a user manager nothing else can start the program on a schedule: it then starts at
    // logon only, and a program that ends stays ended until the next logon.
    if (!user_systemd_present())
        return Result::success();
    return load_keep_alive_timer(executable);
}

void unload_keep_alive_script_linux()
{
    const QString service = KEEP_ALIVE_SERVICE_DEST_PATH();
    const QString timer = KEEP_ALIVE_TIMER_DEST_PATH();
    // Either file is enough: a load that failed after writing the service leaves no timer, and
    // that service must still go.
    if (QFileInfo::exists(service) || QFileInfo::exists(timer)) {
        systemctl({QStringLiteral("disable"), QStringLiteral("--now"), KEEP_ALIVE_TIMER_NAME});
        delete_registered_copy(timer, timer);
        delete_registered_copy(service, service);
        systemctl({QStringLiteral("daemon-reload")});
    }
    const QString entry = AUTOSTART_ENTRY_DEST_PATH();
    delete_registered_copy(entry, entry);
}

}  // namespace corvantis
