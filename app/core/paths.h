#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// The per-user home folder and everything in it. Derived from HOME at each call, so a test
// that points HOME at a temporary folder gets a private home folder.
QString user_home();
QString HOME_PATH();
QString CONFIG_PATH();
QString VERSION_FILE_PATH();
QString HEARTBEAT_PATH();
QString LAST_BACKED_UP_PATH();
QString SELECTED_FILES_PATH();
QString CURRENT_STATUS_PATH();
QString NOT_FOUND_PATH();
QString INCLUSIONS_FILE_PATH();
QString EXCLUSIONS_FILE_PATH();
QString MAC_UPDATER_DEST_PATH();
QString WIN_UPDATER_DEST_PATH();
QString LOGS_PATH();
QString CACHE_PATH();
QString TMP_PATH();
QString LAUNCH_AGENTS_PATH();
QString KEEP_ALIVE_PLIST_DEST_PATH();
QString UPDATER_PLIST_DEST_PATH();

// The XDG base folder for per-user configuration: XDG_CONFIG_HOME when it holds an absolute path
// (the base directory rules say a relative one is to be ignored), else ~/.config. Read at each
// call, like HOME.
QString XDG_CONFIG_PATH();
QString AUTOSTART_ENTRY_DEST_PATH();
QString SYSTEMD_USER_UNITS_PATH();
QString KEEP_ALIVE_SERVICE_DEST_PATH();
QString KEEP_ALIVE_TIMER_DEST_PATH();

// The read-only assets: CORVANTIS_ASSETS_DIR when set, else the installed data folder beside
// the program, else the build tree's assets folder.
// The program names its own executable first thing, since the assets are needed before the
// application object (which would otherwise know it) exists.
void set_running_executable(const QString& path);
// The path named above, else the application object's; empty before either exists.
QString running_executable_path();
QString assets_dir();
QString get_asset(const QString& relative_path);

QString LOGO_PATH();
QString LOGO_PADDED_WHITE();
QString LOGO_PADDED_BLACK();
QString CHECK_PATH();
QString WARNING_PATH();
QString COMPUTER_PATH();
QString ARROW_PATH();
QString CLOUD_PATH();
QString FOLDER_PATH();
QString FULL_DISK_SCREENSHOT_PATH();
QString TRANSLATIONS_PATH();
QString KEEP_ALIVE_PLIST_PATH();
QString UPDATER_PLIST_PATH();
QString MAC_UPDATER_PATH();
QString WIN_UPDATER_PATH();
QString RESTIC_PATH();
QString RESTIC_RESTORE_PATH();

// The assets every start needs (the deployment settings, the English catalogue the others fall
// back to, the logo, the engine) that are missing from assets_dir(), as paths relative to it;
// empty when all are there. A program installed without them still starts, so the start-up logs
// what is missing instead of failing later with less telling errors.
QStringList missing_assets();

}  // namespace corvantis
