#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// The settings the settings dialog edits, as the configuration holds them, and their one save.
// A number that cannot be read shows as 0 and the dialog's controls clamp the others to their
// ranges; the lists hold the entries of the stored lists (core/settinglist.h).
// Any thread (the configuration has its own lock).
struct SettingsValues {
    QString computer_name;
    QString backup_schedule;
    QString language;
    int max_upload_kibs = 0;
    QString backup_connected_file_systems;
    int num_backup_threads = 0;
    bool use_cache = true;
    bool backup_on_metered = false;
    bool backup_on_battery = true;
    int cache_ttl_in_days = 0;
    QStringList inclusions;
    QStringList exclusions;

    bool operator==(const SettingsValues&) const = default;
};

SettingsValues read_settings();
// Writes every value in one save (the name without surrounding white space, the lists in their
// stored form); false when the configuration file could not be written, and then the values in
// memory are those of the file again.
bool save_settings(const SettingsValues& values);

}  // namespace corvantis
