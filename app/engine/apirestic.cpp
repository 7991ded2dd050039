/*
 * Offers one function for each engine operation. Each builds a restic command and the repository's
 * environment, then hands both to the subprocess driver through one of two helpers: wait_for
 * returns the finished run, and start returns a process that goes on while the caller follows it.
 * Settings such as cache use and upload limit are read from the configuration at each call, so a
 * change takes effect with the next run.
 */
#include "engine/apirestic.h"

#include "core/config.h"
#include "core/logger.h"
#include "engine/enginelog.h"
#include "engine/resticcommands.h"
#include "engine/resticenv.h"
#include "engine/subprocess.h"
#include "platform/fusemounts.h"

#include <QFileInfo>

namespace corvantis {
namespace {

// An upload limit or cache age that cannot be read counts as the value a new configuration has.
constexpr int NO_UPLOAD_LIMIT = 0;
constexpr int DEFAULT_CACHE_TTL_IN_DAYS = 30;

// What a waiting run keeps; the rest goes to the client's own standard output and error.
enum class Captured { Nothing, Output, OutputAndError };

// Blocks the calling thread until the run is over. The Run type must go with FinishedRun here, as
// Pipe goes with EngineProcess in start: std::get throws when the variant holds the other one.
FinishedRun wait_for(const QStringList& command, const QProcessEnvironment& environment, Captured captured)
{
    SubprocessOptions options;
    options.capture_output = captured != Captured::Nothing;
    options.capture_error = captured == Captured::OutputAndError;
    return std::get<FinishedRun>(_run_command_as_subprocess(command, environment, SubprocessType::Run, options));
}

// The caller owns the process returned and has to follow it to its end; log_file is handed to the
// driver as the place for the child's errors.
std::unique_ptr<EngineProcess> start(const QStringList& command, const QProcessEnvironment& environment,
                                     const QString& log_file)
{
    SubprocessOptions options;
    options.error_log_file = log_file;
    return std::get<std::unique_ptr<EngineProcess>>(
        _run_command_as_subprocess(command, environment, SubprocessType::Pipe, options));
}

}  // namespace

FinishedRun init_repo(const Repository& repository)
{
    return wait_for(_get_restic_init_command(), _get_restic_env(repository), Captured::OutputAndError);
}

// The thread count goes in through the environment, the upload limit through the command. Both are
// written to the log as the describe functions render them, so what may appear there is decided in
// those functions.
std::unique_ptr<EngineProcess> run_backup(const Repository& repository, const QString& log_file)
{
    const QStringList command
        = _get_restic_backup_command(config().max_upload_kibs().value_or(NO_UPLOAD_LIMIT),
                                     config().get(key::BACKUP_CONNECTED_FILE_SYSTEMS), config().use_cache());
    const QProcessEnvironment environment = _get_restic_env(repository, config().num_backup_threads());
    Logger& logger = get_logger();
    logger.info(QStringLiteral("Backup command:"));
    logger.info(describe_command(command));
    logger.info(describe_environment(environment));
    return start(command, environment, log_file);
}

// Captures the output alone: the engine's error text goes to the client's own standard error and
// is not for the caller to read from the result.
FinishedRun list_snapshots(const Repository& repository)
{
    return wait_for(_get_restic_snapshots_command(config().use_cache()), _get_restic_env(repository), Captured::Output);
}

FinishedRun add_tag(const Repository& repository, const QString& tag, const QString& snapshot_id)
{
    return wait_for(_get_restic_add_tag_command(tag, snapshot_id), _get_restic_env(repository), Captured::Output);
}

// Started rather than waited for, so the caller can work through the listing while the engine is
// still writing it.
std::unique_ptr<EngineProcess> start_listing_files(const Repository& repository, const QString& snapshot_id)
{
    return start(_get_restic_ls_command(snapshot_id, config().use_cache()), _get_restic_env(repository), QString());
}

// Returns as soon as the engine is started, so a returned process says nothing yet about the
// restore's success. The handling of files already in the target is passed on to the command
// through existing.
std::unique_ptr<EngineProcess> run_restore(const Repository& repository, const QString& snapshot_id,
                                           const QString& target, const RestoreFilter& filter, const QString& log_file,
                                           ExistingFiles existing)
{
    const QStringList command
        = _get_restic_restore_command(snapshot_id, target, filter, config().use_cache(), existing);
    const QProcessEnvironment environment = _get_restic_env(repository);
    Logger& logger = get_logger();
    logger.info(QStringLiteral("restore command:"));
    logger.info(describe_command(command));
    logger.info(QStringLiteral("environment:"));
    logger.info(describe_environment(environment));
    return start(command, environment, log_file);
}

// Takes no target, unlike run_restore. A preview and the real run share this path and differ here
// only in the value given to the command and in the log line, so the caller must pass the right
// one: nothing here asks again before files are changed.
std::unique_ptr<EngineProcess> run_restore_in_place(const Repository& repository, const QString& snapshot_id,
                                                    const RestoreFilter& filter, InPlaceRun run,
                                                    const QString& log_file)
{
    const QStringList command = _get_restic_restore_in_place_command(snapshot_id, filter, config().use_cache(), run);
    get_logger().info(run == InPlaceRun::Preview ? QStringLiteral("restore preview command:")
                                                 : QStringLiteral("restore in place command:"));
    get_logger().info(describe_command(command));
    return start(command, _get_restic_env(repository), log_file);
}

// The snapshots to search are the caller's choice, passed on unchanged, and matches can be read
// while the search is still running.
std::unique_ptr<EngineProcess> start_finding(const Repository& repository, const QString& pattern,
                                             const QStringList& snapshot_ids)
{
    return start(_get_restic_find_command(pattern, snapshot_ids, config().use_cache()), _get_restic_env(repository),
                 QString());
}

// Waits for the whole file, so a large one holds the calling thread for as long as it takes. Both
// streams are kept, which leaves the engine's error text to the caller.
FinishedRun dump_file(const Repository& repository, const QString& snapshot_id, const QString& path,
                      const QString& target)
{
    return wait_for(_get_restic_dump_command(snapshot_id, path, target, config().use_cache()),
                    _get_restic_env(repository), Captured::OutputAndError);
}

std::unique_ptr<EngineProcess> start_mount(const Repository& repository, const QString& mount_point,
                                           const QString& log_file)
{
    // The engine mounts and unmounts through the system's FUSE helper, which it looks for on PATH:
    // the helper's folder, and nothing else, is the child's PATH.
    QProcessEnvironment environment = _get_restic_env(repository);
    const QString helper = fuse_helper();
    // Replaces the PATH of this child's environment alone: a helper at /usr/bin/fusermount3 gives
    // "/usr/bin". Without a helper the environment stays as _get_restic_env made it, and the mount
    // is still tried.
    if (!helper.isEmpty())
        environment.insert(QStringLiteral("PATH"), QFileInfo(helper).absolutePath());
    return start(_get_restic_mount_command(mount_point, config().use_cache()), environment, log_file);
}

// Uses the same configured thread count as a backup, so changing that setting affects both.
FinishedRun run_prune(const Repository& repository)
{
    const QProcessEnvironment environment = _get_restic_env(repository, config().num_backup_threads());
    return wait_for(_get_restic_prune_command(), environment, Captured::Output);
}

// Takes the path of a file rather than the password itself, so the file must exist until this call
// returns.
FinishedRun add_password(const Repository& repository, const QString& password_file)
{
    return wait_for(_get_restic_add_password_command(password_file), _get_restic_env(repository),
                    Captured::OutputAndError);
}

FinishedRun list_passwords(const Repository& repository)
{
    return wait_for(_get_restic_list_passwords_command(), _get_restic_env(repository), Captured::OutputAndError);
}

FinishedRun delete_password_by_key(const Repository& repository, const QString& key)
{
    return wait_for(_get_restic_delete_password_command(key), _get_restic_env(repository), Captured::OutputAndError);
}

// The three limits are fixed here and do not come from the configuration. The command is logged
// before the run, so the log shows it even when the run fails.
FinishedRun run_forget_snapshots_policy(const Repository& repository)
{
    const QStringList command = _get_restic_forget_keep_within_snapshots_policy_command(
        QStringLiteral("10"), QStringLiteral("7d"), QStringLiteral("50y"));
    get_logger().info(describe_command(command));
    return wait_for(command, _get_restic_env(repository), Captured::Nothing);
}

// With no readable age in the configuration, 30 days is used, so the cleanup still runs.
FinishedRun run_cache_cleanup(const Repository& repository)
{
    return wait_for(_get_restic_cache_clean_command(config().cache_ttl_in_days().value_or(DEFAULT_CACHE_TTL_IN_DAYS)),
                    _get_restic_env(repository), Captured::Nothing);
}

// Keeps neither stream, so the caller has only the finished run's status to go by.
FinishedRun unlock_repo(const Repository& repository)
{
    return wait_for(_get_restic_unlock_command(), _get_restic_env(repository), Captured::Nothing);
}

}  // namespace corvantis
