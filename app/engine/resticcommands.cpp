/*
 * Assembles the engine's command lines as string lists, one function for each operation.
 * Repository address, password and storage credentials are in none of them, since the engine gets
 * those through its environment. All but the two restores start from a shared helper that puts the
 * executable first; the restores name an executable of their own. Each call builds a new list and
 * keeps nothing for the next.
 */
#include "engine/resticcommands.h"

#include "core/paths.h"
#include "platform/platformidentity.h"

namespace corvantis {
namespace {

QStringList engine(std::initializer_list<QString> arguments)
{
    QStringList command{RESTIC_PATH()};
    command.append(QStringList(arguments));
    return command;
}

// Added where a command's use_cache is false; prune, which offers no choice, always has it.
const QString NO_CACHE = QStringLiteral("--no-cache");

}  // namespace

QStringList _get_restic_init_command()
{
    return engine({QStringLiteral("init")});
}

QStringList _get_restic_backup_command(int max_upload_kibs, const QString& backup_connected_file_systems,
                                       bool use_cache)
{
    // The inclusions are paths the user picked, read literally: names such as "more [1]" or "a\b"
    // are ordinary folders, not patterns. The exclusions are patterns, as the settings call them.
    QStringList command
        = engine({QStringLiteral("backup"), QStringLiteral("--json"), QStringLiteral("--files-from-verbatim"),
                  INCLUSIONS_FILE_PATH(), QStringLiteral("--iexclude-file"), EXCLUSIONS_FILE_PATH(),
                  QStringLiteral("--limit-upload"), QString::number(max_upload_kibs)});
    if (!use_cache)
        command << NO_CACHE;
    // The choice is offered on macOS only; elsewhere the engine always crosses into connected
    // file systems. Only the exact word the settings dialog writes counts.
    if (is_mac() && backup_connected_file_systems == QLatin1String("No"))
        command << QStringLiteral("--one-file-system");
    return command;
}

QStringList _get_restic_snapshots_command(bool use_cache)
{
    QStringList command = engine({QStringLiteral("snapshots"), QStringLiteral("--json")});
    if (!use_cache)
        command << NO_CACHE;
    return command;
}

QStringList _get_restic_add_tag_command(const QString& tag, const QString& snapshot_id)
{
    // --add leaves the snapshot's other tags in place. --set would replace them, and with them an
    // "initial" or "paths_change" that the forget command relies on.
    return engine({QStringLiteral("tag"), QStringLiteral("--add"), tag, snapshot_id});
}

QStringList _get_restic_ls_command(const QString& snapshot_id, bool use_cache)
{
    QStringList command = engine({QStringLiteral("ls"), snapshot_id, QStringLiteral("--json")});
    if (!use_cache)
        command << NO_CACHE;
    return command;
}

QStringList _get_restic_restore_command(const QString& snapshot_id, const QString& target, const RestoreFilter& filter,
                                        bool use_cache, ExistingFiles existing)
{
    QStringList command{RESTIC_RESTORE_PATH()};
    // Left to itself the engine replaces whatever it finds; a file is only replaced when the
    // person said so. At its second verbosity it names each entry it brings back, which is how a
    // chosen file that did not come back is found.
    command << QStringLiteral("restore") << QStringLiteral("--target") << target << QStringLiteral("--verbose=2")
            << QStringLiteral("--json") << QStringLiteral("--overwrite")
            << (existing == ExistingFiles::Replace ? QStringLiteral("always") : QStringLiteral("never"));
    if (!use_cache)
        command << NO_CACHE;
    // A filter that failed has an empty argument list too, which the engine would take for no
    // filter and restore everything, so ready() has to be checked before this is called.
    command << filter.arguments() << snapshot_id;
    return command;
}

QStringList _get_restic_restore_in_place_command(const QString& snapshot_id, const RestoreFilter& filter,
                                                 bool use_cache, InPlaceRun run)
{
    QStringList command{RESTIC_RESTORE_PATH()};
    command << QStringLiteral("restore") << QStringLiteral("--target") << QStringLiteral("/")
            << QStringLiteral("--json") << QStringLiteral("--verbose=2");
    // --delete appears only beside --dry-run, so the engine names what it would remove and removes
    // nothing. With if-changed the preview also lists files that differ but are newer on disk; the
    // writing run's if-newer replaces a file only when the backup's is newer.
    if (run == InPlaceRun::Preview)
        command << QStringLiteral("--dry-run") << QStringLiteral("--overwrite") << QStringLiteral("if-changed")
                << QStringLiteral("--delete");
    else
        command << QStringLiteral("--overwrite") << QStringLiteral("if-newer");
    if (!use_cache)
        command << NO_CACHE;
    // The filter must outlive the engine's run: its --include-file may lie in a folder that is
    // deleted with the filter.
    command << filter.arguments() << snapshot_id;
    return command;
}

QStringList _get_restic_find_command(const QString& pattern, const QStringList& snapshot_ids, bool use_cache)
{
    QStringList command = engine({QStringLiteral("find"), QStringLiteral("--json")});
    if (!use_cache)
        command << NO_CACHE;
    // Ids "a1b2c3d4" and "e5f60718" give --snapshot a1b2c3d4 --snapshot e5f60718; an empty list
    // adds nothing, which leaves the search unrestricted.
    for (const QString& snapshot_id : snapshot_ids)
        command << QStringLiteral("--snapshot") << snapshot_id;
    // Ends the options, so a pattern that begins with "-" is still taken as the pattern.
    command << QStringLiteral("--") << pattern;
    return command;
}

QStringList _get_restic_dump_command(const QString& snapshot_id, const QString& path, const QString& target,
                                     bool use_cache)
{
    QStringList command = engine({QStringLiteral("dump"), QStringLiteral("--target"), target});
    if (!use_cache)
        command << NO_CACHE;
    // A path that begins with "-" is a name, not an option.
    command << QStringLiteral("--") << snapshot_id << path;
    return command;
}

QStringList _get_restic_mount_command(const QString& mount_point, bool use_cache)
{
    QStringList command = engine({QStringLiteral("mount"), QStringLiteral("--no-lock")});
    if (!use_cache)
        command << NO_CACHE;
    command << QStringLiteral("--") << mount_point;
    return command;
}

QStringList _get_restic_prune_command()
{
    return engine({QStringLiteral("prune"), NO_CACHE});
}

QStringList _get_restic_add_password_command(const QString& password_file)
{
    // Only the file's name is an argument, which keeps the password itself off the command line.
    // The file has to exist until the engine has read it.
    return engine({QStringLiteral("key"), QStringLiteral("add"), QStringLiteral("--new-password-file"), password_file});
}

QStringList _get_restic_list_passwords_command()
{
    return engine({QStringLiteral("key"), QStringLiteral("list"), QStringLiteral("--json")});
}

QStringList _get_restic_delete_password_command(const QString& password_id)
{
    return engine({QStringLiteral("key"), QStringLiteral("remove"), password_id});
}

QStringList _get_restic_forget_keep_within_snapshots_policy_command(
    const std::optional<QString>& last, const std::optional<QString>& hourly, const std::optional<QString>& daily,
    const std::optional<QString>& weekly, const std::optional<QString>& monthly, const std::optional<QString>& yearly)
{
    QStringList command = engine({QStringLiteral("forget"), QStringLiteral("--keep-tag"), QStringLiteral("initial"),
                                  QStringLiteral("--keep-tag"), QStringLiteral("paths_change")});
    // The pairs refer to the parameters without copying them, so the table must not outlive the
    // call.
    const std::pair<const char*, const std::optional<QString>&> rules[] = {
        {"--keep-last", last},
        {"--keep-within-hourly", hourly},
        {"--keep-within-daily", daily},
        {"--keep-within-weekly", weekly},
        {"--keep-within-monthly", monthly},
        {"--keep-within-yearly", yearly},
    };
    for (const auto& [flag, value] : rules) {
        // Only std::nullopt leaves a rule out; an empty string would still pass its flag, with an
        // empty value. With last = "5" and daily = "7d" the command ends in --keep-last 5
        // --keep-within-daily 7d.
        if (value)
            command << QLatin1String(flag) << *value;
    }
    return command;
}

QStringList _get_restic_cache_clean_command(int cache_ttl_in_days)
{
    // --max-age sets the age in days past which --cleanup removes a cache folder; without
    // --cleanup the engine would only list the folders.
    return engine({QStringLiteral("cache"), QStringLiteral("--max-age"), QString::number(cache_ttl_in_days),
                   QStringLiteral("--cleanup")});
}

QStringList _get_restic_unlock_command()
{
    // --remove-all also takes away locks still in use, where a plain unlock removes stale ones
    // only, so no other command should be running on the repository.
    return engine({QStringLiteral("unlock"), QStringLiteral("--remove-all")});
}

}  // namespace corvantis
