#pragma once

#include "platform/folderwatch.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvantis {

// What decides whether a scheduled pass needs the engine, or may record a backup as it stands
// because nothing it would store changed since the last full one.
struct PassFacts {
    // The person pressed Backup Now.
    bool forced = false;
    // When the last full backup that finished cleanly started; nothing before one in this run of
    // the program.
    std::optional<QDateTime> last_full_backup;
    QDateTime now;
    // The computer slept since that backup: a sleep may hide changes (a disk swapped meanwhile).
    bool slept = false;
    // The chosen folders, the exclusions and which chosen folders exist are what they were then.
    bool same_selection = false;
    FolderWatch::Report watch;
};

// Why the engine must run, in English for the log; nothing when the pass may go without it. In
// doubt the engine runs: only a watch that has stayed quiet since a full backup of the same
// selection, less than a day ago, with no sleep since, lets a scheduled pass go without it.
// Pure; any thread.
std::optional<QString> full_pass_reason(const PassFacts& facts);

// The longest time a change the watch could have missed may stay out of the backups.
constexpr qint64 FULL_PASS_EVERY_SECONDS = 24 * 3600;

}  // namespace corvantis
