#pragma once

#include "core/inidocument.h"

namespace corvantis {

// Every option of config.ini by name, and what a new file and a migrated older file get.
namespace key {
inline constexpr IniKey INITIALIZED{"meta", "initialized"};
inline constexpr IniKey USERNAME{"meta", "username"};
inline constexpr IniKey COMPUTER_ID{"meta", "computer_id"};
inline constexpr IniKey AUTH_TOKEN{"meta", "auth_token"};
inline constexpr IniKey COMPUTER_NAME{"general", "computer_name"};
inline constexpr IniKey BACKUP_SCHEDULE{"general", "backup_schedule"};
inline constexpr IniKey MAX_UPLOAD_KIBS{"general", "max_upload_kibs"};
inline constexpr IniKey BACKUP_CONNECTED_FILE_SYSTEMS{"general", "backup_connected_file_systems"};
inline constexpr IniKey NUM_BACKUP_THREADS{"general", "num_backup_threads"};
inline constexpr IniKey USE_CACHE{"general", "use_cache"};
inline constexpr IniKey CACHE_TTL_IN_DAYS{"general", "cache_ttl_in_days"};
inline constexpr IniKey LANGUAGE{"general", "language"};
// When backups paused from the tray start again, in UTC ("2026-12-15T10:00:00Z"); empty: not paused.
inline constexpr IniKey PAUSED_UNTIL{"general", "paused_until"};
// Whether a scheduled backup may run on a metered connection, and on battery power.
inline constexpr IniKey BACKUP_ON_METERED{"general", "backup_on_metered"};
inline constexpr IniKey BACKUP_ON_BATTERY{"general", "backup_on_battery"};
inline constexpr IniKey INCLUSIONS{"inclusions", "paths"};
inline constexpr IniKey EXCLUSIONS{"exclusions", "paths"};
inline constexpr IniKey MAINTENANCE_INTERVAL_DAYS{"maintenance", "interval_days"};
inline constexpr IniKey MAINTENANCE_DATE{"maintenance", "date"};
}  // namespace key

// The words key::BACKUP_SCHEDULE holds.
inline constexpr const char* SCHEDULE_AUTOMATIC = "Automatic";
inline constexpr const char* SCHEDULE_MANUAL = "Manual";

struct ConfigDefault {
    IniKey key;
    const char* fresh;  // in a new file; TODAY_MARKER stands for the day the file is made
    const char* migrated;  // added to an older file that lacks it; nullptr: never added
};

inline constexpr const char* TODAY_MARKER = "<today>";

inline constexpr ConfigDefault CONFIG_DEFAULTS[] = {
    {key::INITIALIZED, "no", nullptr},
    {key::USERNAME, "", nullptr},
    {key::COMPUTER_ID, "", nullptr},
    {key::AUTH_TOKEN, "", nullptr},
    {key::COMPUTER_NAME, "", nullptr},
    {key::BACKUP_SCHEDULE, "", nullptr},
    {key::MAX_UPLOAD_KIBS, "0", "0"},
    {key::BACKUP_CONNECTED_FILE_SYSTEMS, "No", "No"},
    {key::NUM_BACKUP_THREADS, "3", "1"},
    {key::USE_CACHE, "True", "True"},
    {key::CACHE_TTL_IN_DAYS, "30", "30"},
    {key::LANGUAGE, "en", "en"},
    {key::PAUSED_UNTIL, "", ""},
    {key::BACKUP_ON_METERED, "False", "False"},
    {key::BACKUP_ON_BATTERY, "True", "True"},
    {key::INCLUSIONS, "", nullptr},
    {key::EXCLUSIONS, "", nullptr},
    {key::MAINTENANCE_INTERVAL_DAYS, "7", "7"},
    {key::MAINTENANCE_DATE, TODAY_MARKER, "2025-01-01"},
};

}  // namespace corvantis
