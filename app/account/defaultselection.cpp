/*
 * Builds the paths and file patterns that a new client starts with. Each system gets one root to
 * include and a list of exclusions, joined at each call from folders of its own, the shared
 * FILE_PATTERNS and the program's home folder.
 */
#include "account/defaultselection.h"

#include "core/pathform.h"
#include "core/paths.h"

namespace corvantis {
namespace {

const QStringList MAC_FOLDERS = {
    "/Applications", "/Library", "/Private", "/System", "/bin", "/dev", "/etc", "/net", "/sbin", "/usr", "/home",
};

const QStringList WIN_FOLDERS = {
    "C:/Windows",
    "C:/I386",
    "C:/RECYCLER",
    "C:/MSOCache",
    "C:/Program Files",
    "C:/Program Files (x86)",
    "C:/Users/All Users/Microsoft",
    "C:/Users/All Users/Microsoft Help",
};

// Used by all three exclusion lists, so a pattern added here changes the defaults on every system.
const QStringList FILE_PATTERNS = {
    "*.wab~",        "*.vmc",      "*.vhd",     "*.vo1",     "*.vo2",  "*.vsv",  "*.vud",  "*.iso",  "*.dmg",
    "*.sparseimage", "*.sys",      "*.cab",     "*.exe",     "*.msi",  "*.dll",  "*.dl_",  "*.wim",  "*.ost",
    "*.o",           "*.qtch",     "*.log",     "*.ithmb",   "*.vmdk", "*.vmem", "*.vmsd", "*.vmsn", "*.vmx",
    "*.vmxf",        "*.menudata", "*.appicon", "*.appinfo", "*.pva",  "*.pvs",  "*.pvi",  "*.pvm",  "*.fdd",
    "*.hds",         "*.drk",      "*.mem",     "*.nvram",   "*.hdd",
};

}  // namespace

QStringList DEFAULT_MAC_INCLUSIONS()
{
    return {QStringLiteral("/")};
}
QStringList DEFAULT_MAC_EXCLUSIONS()
{
    return MAC_FOLDERS + FILE_PATTERNS + QStringList{posix_path(HOME_PATH())};
}
QStringList DEFAULT_WIN_INCLUSIONS()
{
    return {QStringLiteral("C:/")};
}
QStringList DEFAULT_WIN_EXCLUSIONS()
{
    return WIN_FOLDERS + FILE_PATTERNS + QStringList{posix_path(HOME_PATH())};
}

QStringList DEFAULT_OTHER_INCLUSIONS()
{
    return {user_home()};
}
QStringList DEFAULT_OTHER_EXCLUSIONS()
{
    const QString home = user_home();
    // With a home of /home/user the first two entries are /home/user/.cache and
    // /home/user/.local/share/Trash. HOME_PATH() goes in as it is, without the posix_path call of
    // the other two lists.
    return QStringList{home + QStringLiteral("/.cache"), home + QStringLiteral("/.local/share/Trash")} + FILE_PATTERNS
        + QStringList{HOME_PATH()};
}

}  // namespace corvantis
