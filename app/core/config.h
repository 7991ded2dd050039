#pragma once

#include "core/configkeys.h"
#include "core/inidocument.h"
#include "core/result.h"

#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <optional>

namespace corvantis {

// Whether saves may reach config.ini.
enum class ConfigState {
    Open,  // saves replace config.ini
    Unreadable,  // config.ini existed at start-up but could not be read: it is never replaced
    LoggedOut,  // logout moved the configuration to the per-user copy: config.ini stays absent
};

// The shared configuration, config.ini in the home folder. Safe from every thread: one lock
// guards every read, change, load and save, and a change is saved under the same lock, so a
// reload by another thread can never undo a change that has not reached the file yet.
// A save that fails is logged and reported (see set_config_failure_reporter); a save refused by
// the state is logged only. Log lines and reports name the file and the reason, never a value.
// A save that reaches the file is told to the windows (core/statusnews.h).
class Config {
public:
    QString get(const IniKey& key, const QString& fallback = QString()) const;
    // "1", "yes", "true", "on" / "0", "no", "false", "off" in any case; nothing for a missing key
    // or another word.
    std::optional<bool> getboolean(const IniKey& key) const;

    // The options the program reads as numbers or booleans, parsed here and nowhere else. A number
    // reads as nothing when it is missing, empty, not a whole decimal number or outside its range;
    // each caller decides what nothing means to it.
    // This computer's id at the service: a positive number.
    std::optional<qint64> computer_id() const;
    // The engine's upload limit in KiB/s (0: none), its thread count, the age in days after which
    // its cache is cleaned up, and the days between two maintenance requests: 0 or more.
    std::optional<int> max_upload_kibs() const;
    std::optional<int> num_backup_threads() const;
    std::optional<int> cache_ttl_in_days() const;
    std::optional<int> maintenance_interval_days() const;
    // Whether the engine may use its cache: only a false word turns it off.
    bool use_cache() const;
    // Whether a scheduled backup may run on a metered connection: only a true word allows it; and on
    // battery power: only a false word forbids it.
    bool backup_on_metered() const;
    bool backup_on_battery() const;
    // Whether the first-time set-up has finished: only a true word says so.
    bool initialized() const;

    // Each change below applies in memory and returns whether it reached the file.
    // Changes one value and saves at once.
    bool set(const IniKey& key, const QString& value);
    // Applies several changes and saves them once.
    bool update(const std::function<void(IniDocument&)>& change);
    // Applies changes and saves only when the change reports that it changed something; true
    // also when nothing needed saving.
    bool update_if_changed(const std::function<bool(IniDocument&)>& change);
    // Changes memory only, writing no file (tests that set a value for one step).
    void update_unsaved(const std::function<void(IniDocument&)>& change);

    // Merges config.ini into memory; a missing or unreadable file changes nothing.
    FileReadResult load();
    bool save();

    // Start-up: merges config.ini; when it exists but cannot be read, every later save is refused.
    FileReadResult load_at_start();
    // Logout: clears the access token, lets `move_out` write the per-user copy and remove
    // config.ini, and when it succeeds refuses every later save. All of it happens under the
    // lock, so no save from another thread can recreate config.ini in between.
    Result log_out(const std::function<Result(const IniDocument&)>& move_out);
    ConfigState state() const;

    // Replaces the whole document in memory and opens it for saving again (start-up, tests).
    void reset(const IniDocument& document);

private:
    std::optional<QString> stored(const IniKey& key) const;
    bool save_locked();

    mutable QRecursiveMutex mutex_;
    IniDocument document_;
    ConfigState state_ = ConfigState::Open;
};

Config& config();

// The configuration file's line end: the platform's own.
QString config_line_end();

// Where a failure of the configuration (a failed save, an existing file that cannot be read) is
// reported besides the log; the program installs its error reports here before the core starts,
// since the core cannot reach them. Called on the failing thread, possibly under the
// configuration's lock: it must neither block nor touch the configuration.
void set_config_failure_reporter(std::function<void(const QString& message)> reporter);

void load_config();
bool save_config();
// Adds what an older file lacks; saves only when something was added. Returns whether it did.
bool add_new_variables();

// Start-up: fresh defaults when config.ini is missing, else load and migrate. Fails, leaving the
// file as it is and refusing every save, when config.ini exists but cannot be read: starting
// over with empty settings would sign the user in as a new installation and register the
// computer anew.
Result initialize_config();

Result copy_config_with_username();
bool is_user_config_path_exists(const QString& username);
// False when there is no copy, and also when the copy cannot be read: the copy then stays.
bool restore_config_from_username(const QString& username);

// The per-user copy's file name: the trimmed user name + ".ini" when that is a plain, portable
// file name; otherwise unsafe characters are percent-encoded, so that no user name can reach
// outside the home folder.
QString user_config_file_name(const QString& username);
QString user_config_path(const QString& username);

}  // namespace corvantis
