#pragma once

#include "engine/restorefilter.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// The engine's argument vectors, the executable first. They only assemble; nothing is started.

QStringList _get_restic_init_command();
QStringList _get_restic_backup_command(int max_upload_kibs, const QString& backup_connected_file_systems,
                                       bool use_cache);
QStringList _get_restic_snapshots_command(bool use_cache);
QStringList _get_restic_add_tag_command(const QString& tag, const QString& snapshot_id);
QStringList _get_restic_ls_command(const QString& snapshot_id, bool use_cache);
// What a restore does with a file that the target folder already holds.
enum class ExistingFiles { Keep, Replace };

// Runs the restore copy of the engine on Windows.
QStringList _get_restic_restore_command(const QString& snapshot_id, const QString& target, const RestoreFilter& filter,
                                        bool use_cache, ExistingFiles existing = ExistingFiles::Keep);
// The two runs of a restore to the original place: the paths as the backup holds them, "/" the
// target. The preview is the engine's dry run that names, one JSON line each, what it would bring
// back, replace because it differs, leave alone, and remove as the backup does not hold it. The
// writing run names each entry it has written once written; it keeps every file that is newer on
// disk than the backup's, since the engine takes no exclusion beside the selection's inclusions,
// and removes nothing: the caller has moved aside what is to be replaced or removed.
enum class InPlaceRun { Preview, Write };
QStringList _get_restic_restore_in_place_command(const QString& snapshot_id, const RestoreFilter& filter,
                                                 bool use_cache, InPlaceRun run);
// The entries that match the pattern (include_pattern of a path: that path) in the backups named,
// or in every backup when none are, as JSON.
QStringList _get_restic_find_command(const QString& pattern, const QStringList& snapshot_ids, bool use_cache);
// One file of a backup, written to `target`; the path is the file's in the backup.
QStringList _get_restic_dump_command(const QString& snapshot_id, const QString& path, const QString& target,
                                     bool use_cache);
// Serves the repository read-only as a folder at `mount_point` until it is unmounted or the child
// ends. It takes no lock, so that the backups' own clean-up is never held back by a person browsing.
QStringList _get_restic_mount_command(const QString& mount_point, bool use_cache);
QStringList _get_restic_prune_command();
QStringList _get_restic_add_password_command(const QString& password_file);
QStringList _get_restic_list_passwords_command();
QStringList _get_restic_delete_password_command(const QString& password_id);
// Always keeps the snapshots tagged "initial" and "paths_change"; each given value adds its rule.
QStringList _get_restic_forget_keep_within_snapshots_policy_command(
    const std::optional<QString>& last = std::nullopt, const std::optional<QString>& hourly = std::nullopt,
    const std::optional<QString>& daily = std::nullopt, const std::optional<QString>& weekly = std::nullopt,
    const std::optional<QString>& monthly = std::nullopt, const std::optional<QString>& yearly = std::nullopt);
QStringList _get_restic_cache_clean_command(int cache_ttl_in_days = 30);
QStringList _get_restic_unlock_command();

}  // namespace corvantis
