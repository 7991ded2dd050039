/*
 * Builds the program's file and folder paths from three roots: the user's home, the XDG
 * configuration folder and the assets folder. Only the executable's path is kept between calls, so
 * a changed environment variable shows at the next call. The functions put names together and
 * create no folder. Unless a variable overrides it, the assets root is sought from the
 * executable's path, which set_running_executable() stores or else the application object
 * supplies; with neither, the build's folder is used.
 */
#include "core/paths.h"

#include "platform/platformidentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace corvantis {
namespace {

QString in_home(const QString& name)
{
    return QDir(HOME_PATH()).filePath(name);
}

// A function-local static is built on first use, whatever the order of static initialisation. The
// reference is handed out without a lock, so the path must be set before other threads read it.
QString& running_executable()
{
    static QString path;
    return path;
}

// Empty when neither source is known; assets_dir() tests for that before it uses the relative
// path.
QString running_executable_dir()
{
    if (!running_executable().isEmpty())
        return QFileInfo(running_executable()).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QString();
}

}  // namespace

// Stored as given: a relative path is resolved against the working folder at each later use, so an
// absolute one keeps its meaning if that folder changes.
void set_running_executable(const QString& path)
{
    running_executable() = path;
}

QString running_executable_path()
{
    if (!running_executable().isEmpty())
        return running_executable();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QString();
}

QString user_home()
{
    // An unset variable and an empty one read alike here, and both fall back to Qt's own notion of
    // the home folder.
    const QString home = qEnvironmentVariable(is_windows() ? "USERPROFILE" : "HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString HOME_PATH()
{
    return QDir(user_home()).filePath(QStringLiteral(".corvantis"));
}
QString CONFIG_PATH()
{
    return in_home(QStringLiteral("config.ini"));
}
QString VERSION_FILE_PATH()
{
    return in_home(QStringLiteral("version.txt"));
}
QString HEARTBEAT_PATH()
{
    return in_home(QStringLiteral("heartbeat.txt"));
}
QString LAST_BACKED_UP_PATH()
{
    return in_home(QStringLiteral("lastbackedup.txt"));
}
QString SELECTED_FILES_PATH()
{
    return in_home(QStringLiteral("selectedfiles.txt"));
}
QString CURRENT_STATUS_PATH()
{
    return in_home(QStringLiteral("currentstatus.txt"));
}
QString NOT_FOUND_PATH()
{
    return in_home(QStringLiteral("notfound.txt"));
}
QString INCLUSIONS_FILE_PATH()
{
    return in_home(QStringLiteral("inclusions.txt"));
}
QString EXCLUSIONS_FILE_PATH()
{
    return in_home(QStringLiteral("exclusions.txt"));
}
QString MAC_UPDATER_DEST_PATH()
{
    return in_home(QStringLiteral("corvantis-updater.sh"));
}
QString WIN_UPDATER_DEST_PATH()
{
    return in_home(QStringLiteral("corvantis-updater.exe"));
}
QString LOGS_PATH()
{
    return in_home(QStringLiteral("logs"));
}
QString CACHE_PATH()
{
    return in_home(QStringLiteral("cache"));
}
QString TMP_PATH()
{
    return in_home(QStringLiteral("tmp"));
}
QString LAUNCH_AGENTS_PATH()
{
    // launchd looks for a user's own agents here, so these files lie outside the program's home
    // folder.
    return QDir(user_home()).filePath(QStringLiteral("Library/LaunchAgents"));
}
QString KEEP_ALIVE_PLIST_DEST_PATH()
{
    return QDir(LAUNCH_AGENTS_PATH()).filePath(QStringLiteral("com.corvantis.plist"));
}
QString UPDATER_PLIST_DEST_PATH()
{
    return QDir(LAUNCH_AGENTS_PATH()).filePath(QStringLiteral("com.corvantis.updater.plist"));
}

QString XDG_CONFIG_PATH()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable gives an empty string, which is not absolute, so it takes the fallback as
    // well.
    if (QDir::isAbsolutePath(configured))
        return configured;
    return QDir(user_home()).filePath(QStringLiteral(".config"));
}
QString AUTOSTART_ENTRY_DEST_PATH()
{
    // Desktops that follow the XDG autostart rules start the entries of this folder at login.
    return QDir(XDG_CONFIG_PATH()).filePath(QStringLiteral("autostart/corvantis.desktop"));
}
QString SYSTEMD_USER_UNITS_PATH()
{
    return QDir(XDG_CONFIG_PATH()).filePath(QStringLiteral("systemd/user"));
}
QString KEEP_ALIVE_SERVICE_DEST_PATH()
{
    return QDir(SYSTEMD_USER_UNITS_PATH()).filePath(QStringLiteral("corvantis-keepalive.service"));
}
QString KEEP_ALIVE_TIMER_DEST_PATH()
{
    return QDir(SYSTEMD_USER_UNITS_PATH()).filePath(QStringLiteral("corvantis-keepalive.timer"));
}

QString assets_dir()
{
    const QString overridden = qEnvironmentVariable("CORVANTIS_ASSETS_DIR");
    // The override is taken without checking that the folder exists, and it wins over an installed
    // copy.
    if (!overridden.isEmpty())
        return overridden;
    const QString program_dir = running_executable_dir();
    // A program in /opt/app/bin gives /opt/app/bin/../share/corvantis/assets, which cleanPath()
    // shortens to /opt/app/share/corvantis/assets.
    const QString installed = QDir(program_dir).filePath(QStringLiteral("../share/corvantis/assets"));
    // With an empty program folder the path would be looked up from the working folder, so that
    // case is ruled out first.
    if (!program_dir.isEmpty() && QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    // Fixed when the program is compiled, and returned whether or not the folder exists.
    return QStringLiteral(CORVANTIS_BUILD_ASSETS_DIR);
}

QString get_asset(const QString& relative_path)
{
    // An absolute argument comes back unchanged, since QDir::filePath() prefixes only relative
    // ones.
    return QDir(assets_dir()).filePath(relative_path);
}

QString LOGO_PATH()
{
    return get_asset(QStringLiteral("img/logo.png"));
}
QString LOGO_PADDED_WHITE()
{
    return get_asset(QStringLiteral("img/logo_padded.png"));
}
QString LOGO_PADDED_BLACK()
{
    return get_asset(QStringLiteral("img/logo_padded_black.png"));
}
QString CHECK_PATH()
{
    return get_asset(QStringLiteral("img/check.png"));
}
QString WARNING_PATH()
{
    return get_asset(QStringLiteral("img/warning.png"));
}
QString COMPUTER_PATH()
{
    return get_asset(QStringLiteral("img/computer.png"));
}
QString ARROW_PATH()
{
    return get_asset(QStringLiteral("img/arrow.png"));
}
QString CLOUD_PATH()
{
    return get_asset(QStringLiteral("img/cloud.png"));
}
QString FOLDER_PATH()
{
    return get_asset(QStringLiteral("img/folder.png"));
}
QString FULL_DISK_SCREENSHOT_PATH()
{
    return get_asset(QStringLiteral("img/full_disk_screenshot.png"));
}
QString TRANSLATIONS_PATH()
{
    return get_asset(QStringLiteral("translations"));
}
QString KEEP_ALIVE_PLIST_PATH()
{
    return get_asset(QStringLiteral("misc/com.corvantis.plist"));
}
QString UPDATER_PLIST_PATH()
{
    return get_asset(QStringLiteral("misc/com.corvantis.updater.plist"));
}
QString MAC_UPDATER_PATH()
{
    return get_asset(QStringLiteral("misc/corvantis-updater.sh"));
}
QString WIN_UPDATER_PATH()
{
    return get_asset(QStringLiteral("misc/corvantis-updater.exe"));
}
QString RESTIC_PATH()
{
    return get_asset(QStringLiteral("bin/corvantis.exe"));
}

// Windows has an engine file of its own for restores; elsewhere both functions give the same path,
// which missing_assets() uses to avoid listing it twice.
QString RESTIC_RESTORE_PATH()
{
    return is_windows() ? get_asset(QStringLiteral("bin/corvantis_restore.exe")) : RESTIC_PATH();
}

QStringList missing_assets()
{
    const QDir assets(assets_dir());
    // The path functions return full paths, so each is turned back into one relative to the assets
    // folder, such as "img/logo.png". That keeps the file names in one place.
    QStringList needed
        = {QStringLiteral("deployment.ini"),
           assets.relativeFilePath(QDir(TRANSLATIONS_PATH()).filePath(QStringLiteral("MainWindow.en.json"))),
           assets.relativeFilePath(LOGO_PATH()), assets.relativeFilePath(RESTIC_PATH())};
    if (RESTIC_RESTORE_PATH() != RESTIC_PATH())
        needed.append(assets.relativeFilePath(RESTIC_RESTORE_PATH()));
    QStringList missing;
    for (const QString& relative : std::as_const(needed)) {
        if (!QFileInfo::exists(assets.filePath(relative)))
            missing.append(relative);
    }
    return missing;
}

}  // namespace corvantis
