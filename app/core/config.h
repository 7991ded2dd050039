#pragma once

#include "core/configkeys.h"
#include "core/inidocument.h"

#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <optional>

namespace corvantis {

// The shared configuration, config.ini in the home folder. One lock guards every read, change,
// load and save, and a change is saved under the same lock, so a reload by another thread can
// never undo a change that has not reached the file yet.
class Config {
public:
    QString get(const IniKey& key, const QString& fallback = QString()) const;
    // "1", "yes", "true", "on" / "0", "no", "false", "off" in any case; nothing for a missing key
    // or another word.
    std::optional<bool> getboolean(const IniKey& key) const;

    // Changes one value and saves at once.
    void set(const IniKey& key, const QString& value);
    // Applies several changes and saves them once.
    void update(const std::function<void(IniDocument&)>& change);
    // Applies changes and saves only when the change reports that it changed something.
    void update_if_changed(const std::function<bool(IniDocument&)>& change);
    // Changes memory only; for the few steps whose file is written elsewhere (logout).
    void update_unsaved(const std::function<void(IniDocument&)>& change);

    // Merges config.ini into memory; a missing or unreadable file changes nothing.
    void load();
    bool save();

    // Replaces the whole document in memory (start-up, tests).
    void reset(const IniDocument& document);

private:
    bool save_locked();

    mutable QRecursiveMutex mutex_;
    IniDocument document_;
};

Config& config();

// The configuration file's line end: the platform's own.
QString config_line_end();

void load_config();
bool save_config();
// Adds what an older file lacks; saves only when something was added. Returns whether it did.
bool add_new_variables();
// Start-up: fresh defaults when config.ini is missing, else load and migrate.
void initialize_config();

struct ConfigResult {
    bool ok = false;
    QString error;
};
ConfigResult copy_config_with_username();
bool is_user_config_path_exists(const QString& username);
bool restore_config_from_username(const QString& username);

// The per-user copy's file name: the trimmed user name + ".ini" when that is a plain, portable
// file name; otherwise unsafe characters are percent-encoded, so that no user name can reach
// outside the home folder.
QString user_config_file_name(const QString& username);
QString user_config_path(const QString& username);

}  // namespace corvantis
