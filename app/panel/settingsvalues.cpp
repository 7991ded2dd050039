/*
 * Carries the settings between the configuration and the plain values that the settings window
 * edits. Both directions name the same keys, so a setting added to one must be added to the other.
 */
#include "panel/settingsvalues.h"

#include "core/config.h"
#include "core/settinglist.h"

namespace corvantis {

SettingsValues read_settings()
{
    const Config& settings = config();
    SettingsValues values;
    values.computer_name = settings.get(key::COMPUTER_NAME);
    values.backup_schedule = settings.get(key::BACKUP_SCHEDULE);
    values.language = settings.get(key::LANGUAGE);
    // A number the configuration cannot give reads as 0, here and for the threads and the cache
    // days below. The next save then writes that 0 out as an explicit value.
    values.max_upload_kibs = settings.max_upload_kibs().value_or(0);
    values.backup_connected_file_systems = settings.get(key::BACKUP_CONNECTED_FILE_SYSTEMS);
    values.num_backup_threads = settings.num_backup_threads().value_or(0);
    values.use_cache = settings.use_cache();
    values.backup_on_metered = settings.backup_on_metered();
    values.backup_on_battery = settings.backup_on_battery();
    values.cache_ttl_in_days = settings.cache_ttl_in_days().value_or(0);
    // Split here and joined again in save_settings(), so the rest of the program's window code
    // handles whole entries.
    values.inclusions = split_setting_list(settings.get(key::INCLUSIONS));
    values.exclusions = split_setting_list(settings.get(key::EXCLUSIONS));
    return values;
}

bool save_settings(const SettingsValues& values)
{
    // All values go into one update, so there is one result for the whole set and no setting is
    // saved on its own.
    const bool saved = config().update([&values](IniDocument& document) {
        // Trimmed here as well, so that the stored name has no outer spaces whoever calls.
        document.set(key::COMPUTER_NAME, values.computer_name.trimmed());
        document.set(key::BACKUP_SCHEDULE, values.backup_schedule);
        document.set(key::MAX_UPLOAD_KIBS, QString::number(values.max_upload_kibs));
        document.set(key::NUM_BACKUP_THREADS, QString::number(values.num_backup_threads));
        document.set(key::LANGUAGE, values.language);
        document.set(key::USE_CACHE, values.use_cache ? QStringLiteral("True") : QStringLiteral("False"));
        document.set(key::BACKUP_ON_METERED,
                     values.backup_on_metered ? QStringLiteral("True") : QStringLiteral("False"));
        document.set(key::BACKUP_ON_BATTERY,
                     values.backup_on_battery ? QStringLiteral("True") : QStringLiteral("False"));
        document.set(key::CACHE_TTL_IN_DAYS, QString::number(values.cache_ttl_in_days));
        document.set(key::BACKUP_CONNECTED_FILE_SYSTEMS, values.backup_connected_file_systems);
        document.set(key::INCLUSIONS, join_setting_list(values.inclusions));
        document.set(key::EXCLUSIONS, join_setting_list(values.exclusions));
    });
    // Values that did not reach the file must not be saved later with another change, nor used
    // meanwhile: memory goes back to what the file holds.
    if (!saved)
        load_config();
    // Still false after the reload, which is how the caller learns that it must tell the person.
    return saved;
}

}  // namespace corvantis
