/*
 * Runs the backup passes on a worker thread. run_passes() skips, waits or calls run_pass(), which
 * runs backup() and turns what that throws into a status text, a history record and signals.
 * backup() prepares the selection, the computer record and the quota check, lets the engine run
 * while reading its JSON lines, cleans the snapshots and closes the pass. Calls from other threads
 * meet the pass through fields guarded by mutex_, above all the engine process and the flags that
 * say why it was stopped. A thread asked to stop leaves by CycleCancelled, thrown at checkpoints
 * between the steps.
 */
#include "backup/backupthread.h"

#include "account/clientinitialization.h"
#include "backup/backuperrors.h"
#include "backup/backuppause.h"
#include "backup/backupprogress.h"
#include "backup/changetracker.h"
#include "backup/maintenanceschedule.h"
#include "backup/passrecording.h"
#include "backup/selectionfiles.h"
#include "backup/snapshottagging.h"
#include "backup/taggingmemo.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/jsonobjects.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/timetext.h"
#include "core/translator.h"
#include "core/wakedetector.h"
#include "engine/apirestic.h"
#include "engine/foldermapstore.h"
#include "engine/repositoryuse.h"
#include "history/passhistory.h"
#include "platform/platformidentity.h"
#include "reports/sentry.h"
#include "service/api.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

#include <cxxabi.h>
#include <typeinfo>

namespace corvantis {
namespace {

QString main_window_text(const QString& text)
{
    return translate(QStringLiteral("MainWindow"), text);
}

QString idle_text()
{
    return main_window_text(QStringLiteral(QT_TRANSLATE_NOOP("MainWindow", "Idle")));
}

QString maintenance_text()
{
    return main_window_text(
        QStringLiteral(QT_TRANSLATE_NOOP("MainWindow", "Your backup is under maintenance - try again later")));
}

// A kind that is neither Refused nor Missing reads as a storage out of reach.
QString storage_failure_text(StorageFailure::Kind kind)
{
    if (kind == StorageFailure::Kind::Refused)
        return main_window_text(
            QStringLiteral(QT_TRANSLATE_NOOP("MainWindow", "Backup failed: the storage refused access")));
    if (kind == StorageFailure::Kind::Missing)
        return main_window_text(QStringLiteral(
            QT_TRANSLATE_NOOP("MainWindow", "Backup failed: the storage no longer holds this computer's backups")));
    return main_window_text(
        QStringLiteral(QT_TRANSLATE_NOOP("MainWindow", "Backup failed: the storage could not be reached")));
}

// A command that the storage failed ends the pass: the commands after it would fail the same way.
FinishedRun unless_storage_failed(FinishedRun run)
{
    // Element 1 of the command is the engine's subcommand; value() yields an empty string when the
    // list is shorter.
    if (run.storage_failure)
        throw StorageFailed{*run.storage_failure, run.command.value(1)};
    return run;
}

// The reason to wait as the log names it, in English whatever the language.
QString log_reason(Deferral deferral)
{
    return deferral == Deferral::UnmeteredConnection ? QStringLiteral("metered connection")
                                                     : QStringLiteral("on battery");
}

// typeid on the reference gives the type that was really thrown, not std::exception. The demangler
// allocates its result with malloc, hence the free(), which accepts null too; when demangling
// fails the raw name is used.
QString type_name_of(const std::exception& error)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(error).name());
    std::free(demangled);
    return name;
}

}  // namespace

BackupThread::BackupThread(bool force_run, std::chrono::milliseconds pass_pause,
                           std::chrono::milliseconds look_interval, std::shared_ptr<ChangeTracker> changes)
    : Worker(QStringLiteral("backup thread"))
    , pass_pause_(pass_pause)
    , look_interval_(look_interval)
    , changes_(std::move(changes))
    , force_run_(force_run)
    , status_updated_at_(std::chrono::steady_clock::now())
{
}

bool BackupThread::backup_recurring() const
{
    return config().get(key::BACKUP_SCHEDULE) == QLatin1String(SCHEDULE_AUTOMATIC);
}

// Read by the service before it replaces a stuck thread, so the lock is needed although the pass
// itself sets the value.
bool BackupThread::pass_forced()
{
    QMutexLocker lock(&mutex_);
    return pass_forced_;
}

bool BackupThread::backup_running()
{
    QMutexLocker lock(&mutex_);
    return process_ != nullptr;
}

void BackupThread::stop_backup()
{
    QMutexLocker lock(&mutex_);
    // A stop that arrives after the run has ended must change nothing.
    if (!process_)
        return;
    stop_child_locked();
}

// The caller holds mutex_ and has checked that process_ is set. Progress lines have replaced the
// counts shown before this pass, so the text saved by pre_backup() is put back. A thread that is
// itself being stopped leaves the status file alone, as a new thread may already be writing it.
void BackupThread::stop_child_locked()
{
    if (!stopping() && !initial_selected_files_.isEmpty())
        save_selected_files(initial_selected_files_);
    process_->terminate();
    // The pass goes on after this: the read loop ends with the engine, and post_backup() sees from
    // the flag that the end was asked for.
    backup_terminated_ = true;
}

// Called from the service's thread on a new report, and also with unchanged conditions after the
// settings changed. It stops a running scheduled backup that may no longer run; a pass that is
// waiting is merely woken and judges the conditions itself.
void BackupThread::conditions_changed(const MachineConditions& now)
{
    look_again();
    const std::optional<Deferral> deferral = backup_deferral(now);
    QMutexLocker lock(&mutex_);
    reported_conditions_ = now;
    // Counted and not just stored: execute_restic_backup_command() compares the count from before
    // and after its own reading to learn whether a report came in meanwhile.
    ++condition_reports_;
    // Nothing is stopped when the conditions allow backups, no engine runs, the engine has already
    // ended, or the person asked for this backup. One that is already stopped keeps its first
    // reason, so a stop by hand is not turned into a wait that resumes by itself.
    if (!deferral || !process_ || backup_child_done_ || backup_terminated_ || pass_forced_)
        return;
    get_logger().info(
        QStringLiteral("The running backup stops until the conditions allow it again: %1.").arg(log_reason(*deferral)));
    stop_child_locked();
    // Tells this stop from one by hand: run_passes() then goes back to the conditions at once
    // instead of sitting out the pause between passes.
    stopped_for_deferral_ = true;
    stop_deferral_ = deferral;
}

void BackupThread::look_again()
{
    nudge_pause();
}

std::optional<Deferral> BackupThread::deferral()
{
    QMutexLocker lock(&mutex_);
    return deferral_;
}

void BackupThread::interrupt()
{
    // Under the lock that the start of the backup child holds: a child is either refused or ended.
    QMutexLocker lock(&mutex_);
    if (process_)
        process_->terminate();
}

// CycleCancelled is no std::exception and run_pass() has no handler for it, so it passes through
// the error handling there, reports nothing and unwinds to work().
void BackupThread::throw_if_cancelled() const
{
    if (stopping())
        throw CycleCancelled();
}

void BackupThread::report_outcome(Outcome outcome)
{
    // Remembered so that an error after the report, such as one in the maintenance request, does
    // not give the pass a second outcome.
    outcome_reported_ = true;
    report(&BackupThread::pass_ended, outcome, outcome == Outcome::FoldersMissing ? selection_.missing : QStringList());
}

void BackupThread::work()
{
    // The history's connection belongs to this thread: opened here, closed before it ends.
    PassHistory history;
    if (!history.valid())
        get_logger().error(QStringLiteral("The backup history cannot be kept: %1.").arg(history.error()));
    else if (history.set_aside())
        get_logger().error(
            QStringLiteral("The backup history was not sound and was set aside; it starts again from the backups."));
    history_ = &history;
    try {
        run_passes();
    } catch (const CycleCancelled&) {
        // Replaced by a new thread: nothing more to do.
    }
    // The history is a local object; the pointer must not outlive it.
    history_ = nullptr;
}

// The first record of a pass wins and later calls do nothing. If a backup is recorded as done and
// the maintenance request then throws, the failed record that follows is dropped. A thread being
// stopped writes none.
void BackupThread::record_pass(const PassRecord& pass)
{
    if (pass_recorded_ || stopping())
        return;
    pass_recorded_ = true;
    // The exchange is reached only when the write itself failed, so the error is logged once per
    // thread and not after each pass.
    if (history_ && history_->valid() && !history_->record(pass) && !std::exchange(history_failure_logged_, true))
        get_logger().error(QStringLiteral("A pass could not be written to the backup history."));
}

void BackupThread::record_failed_pass(const QString& reason)
{
    record_pass(pass_without_backup(pass_started_, current_time(), PassRecord::Outcome::Failed, reason));
}

// Each round checks, in this order, the manual schedule, a pause and the conditions; a forced pass
// goes past all three. Returning ends the thread's work, which happens when a wait is broken off
// by a stop or the repository is not granted.
void BackupThread::run_passes()
{
    while (!stopping()) {
        load_config();
        if (!force_run_ && !backup_recurring()) {
            forget_deferral();
            get_logger().info(QStringLiteral("Skipped backup (on 'Manual')."));
            if (!wait_for_next_pass())
                return;
            continue;
        }
        if (const std::optional<QDateTime> until = backups_paused_until(); until && !force_run_) {
            forget_deferral();
            get_logger().info(QStringLiteral("Skipped backup (paused until %1).").arg(until->toString(Qt::ISODate)));
            if (!wait_for_next_pass())
                return;
            continue;
        }
        // A forced pass does not even read the conditions. The wait here is one look interval and
        // not the whole pause between passes, so a held-back backup starts soon after the
        // conditions allow it, or sooner when look_again() cuts the wait short.
        if (!force_run_ && pass_held_back()) {
            if (!pause(look_interval_))
                return;
            continue;
        }
        {
            // Held for this block alone: the use ends before the wait for the next pass, so that
            // unlock or prune can have the repository in between.
            const RepositoryUse use(RepositoryUse::Mode::Backup, [] {
                get_logger().info(QStringLiteral("The backup pass waits until unlock or prune has ended."));
            });
            if (!use.granted())
                return;
            run_pass();
        }
        // Only the first pass of a thread can be forced; the ones after it follow the schedule,
        // even if the first failed.
        force_run_ = false;
        // A backup stopped for the conditions resumes as soon as they allow it.
        if (take_deferral_stop())
            continue;
        if (!wait_for_next_pass())
            return;
    }
}

bool BackupThread::wait_for_next_pass()
{
    // Due once either clock says the pause has passed: the wall clock, so that the hours asleep
    // count; the clock of time awake, so that a wall clock set back delays nothing.
    const QDateTime wall_due = current_time().addMSecs(pass_pause_.count());
    const std::chrono::milliseconds awake_due = awake_time() + pass_pause_;
    for (;;) {
        // With a pause of 60 minutes, 10 minutes awake and 50 asleep leave 0 on the wall clock and
        // 50 on the other, so the pass is due. If the wall clock is set back by 60 minutes
        // instead, it shows 60 minutes more to go, but the awake clock still makes the pass due
        // after 60.
        const std::chrono::milliseconds wall_left(current_time().msecsTo(wall_due));
        const std::chrono::milliseconds awake_left = awake_due - awake_time();
        if (wall_left.count() <= 0 || awake_left.count() <= 0)
            return true;
        // Capped at the look interval, so a sleep or a changed clock is noticed within one look. A
        // nudge ends the pause early but starts no pass: the loop only compares the clocks again.
        if (!pause(std::min({wall_left, awake_left, look_interval_})))
            return false;
        note_wake();
    }
}

void BackupThread::note_wake()
{
    const std::optional<std::chrono::seconds> slept = wake_.slept();
    if (!slept)
        return;
    // Adding 30 rounds to the nearest minute: 89 seconds give 119 / 60 = 1, and 90 give 120 / 60 =
    // 2.
    get_logger().info(QStringLiteral("The computer slept for about %1 minutes.").arg((slept->count() + 30) / 60));
    if (changes_)
        changes_->slept();
}

// Called once per look while a scheduled pass is due. Log, status and history are touched only
// when the answer changes, so a long wait leaves one entry and not one for each look.
bool BackupThread::pass_held_back()
{
    const std::optional<Deferral> deferral = backup_deferral(read_machine_conditions());
    std::optional<Deferral> before;
    {
        // The old value is kept to detect the change, and the new one is stored under the lock
        // because the service asks for it through deferral().
        QMutexLocker lock(&mutex_);
        before = deferral_;
        deferral_ = deferral;
    }
    // Also true when one reason replaces another: going from a metered connection to battery power
    // logs and shows the new reason, but the history keeps its single entry for the wait.
    if (deferral && deferral != before) {
        get_logger().info(QStringLiteral("Scheduled backups wait: %1.").arg(log_reason(*deferral)));
        // A backup the conditions have just stopped is in the history already as held back.
        if (!std::exchange(held_back_recorded_, true)) {
            const QDateTime now = current_time();
            // This entry is written outside run_pass(), so the mark left by the last pass must be
            // cleared or record_pass() would drop it.
            pass_recorded_ = false;
            record_pass(pass_without_backup(now, now, PassRecord::Outcome::HeldBack, log_reason(*deferral)));
        }
        update_status(QString(), deferral_status_text(*deferral));
    } else if (!deferral && before) {
        get_logger().info(QStringLiteral("Scheduled backups no longer wait."));
    }
    // The wait is over, so the next one gets a history entry of its own.
    if (!deferral)
        held_back_recorded_ = false;
    return deferral.has_value();
}

void BackupThread::forget_deferral()
{
    bool was_waiting = false;
    {
        QMutexLocker lock(&mutex_);
        was_waiting = std::exchange(deferral_, std::nullopt).has_value();
    }
    // The waiting text would outlive its reason: passes are skipped now for another.
    if (was_waiting)
        update_status(QString(), idle_text());
}

// Reads and clears in one step, so that one stop skips the pause between passes just once.
bool BackupThread::take_deferral_stop()
{
    QMutexLocker lock(&mutex_);
    return std::exchange(stopped_for_deferral_, false);
}

// No failure of a pass leaves this method except a cancellation, so the schedule goes on after an
// error. Each handler records the reason, informs the service and sets the status text where that
// kind of failure has one.
void BackupThread::run_pass()
{
    Logger& logger = get_logger();
    outcome_reported_ = false;
    pass_recorded_ = false;
    pass_started_ = current_time();
    try {
        backup();
    } catch (const ApiError&) {
        record_failed_pass(QStringLiteral("the service asks for a new sign-in"));
        update_status(QString(), idle_text());
        logger.error(QStringLiteral("Backup api error."));
        report(&BackupThread::backup_complete);
        report(&BackupThread::api_error);
    } catch (const NotEnoughSpaseAtStorage&) {
        // The other handlers meet this check inside update_status(); this one writes no status, so
        // it asks for itself.
        throw_if_cancelled();
        record_failed_pass(QStringLiteral("the account's storage is full"));
        logger.info(QStringLiteral("Not enough of space left (quota)."));
        report(&BackupThread::space_limit);
        report_outcome(Outcome::QuotaExhausted);
    } catch (const ServiceConnectionError& error) {
        record_failed_pass(QStringLiteral("the service could not be reached"));
        update_status(QString(), idle_text());
        logger.error(QStringLiteral("Backup connection error."));
        sentry::capture_exception(QStringLiteral("ConnectionError"), error.message);
        report(&BackupThread::backup_complete);
        report_outcome(Outcome::ServiceUnreachable);
    } catch (const StorageFailed& failed) {
        handle_storage_failure(failed);
    } catch (const CycleError& error) {
        // CycleError is a std::exception too, so its handler must come first for its own type name
        // to reach the log and the report.
        handle_unexpected_error(error.type_name(), error.message());
    } catch (const std::exception& error) {
        handle_unexpected_error(type_name_of(error), QString::fromLocal8Bit(error.what()));
    }
}

void BackupThread::handle_unexpected_error(const QString& type_name, const QString& message)
{
    record_failed_pass(QStringLiteral("unexpected error: %1").arg(type_name));
    sentry::capture_exception(type_name, message);
    get_logger().error(type_name + QLatin1Char(' ') + message);
    // An unexpected error ends this cycle, not the schedule: nothing may keep running or keep the
    // window showing a backup in progress, and the next pass comes as usual.
    end_engine_child();
    update_status(QString(), idle_text());
    report(&BackupThread::backup_complete);
    // A pass whose backup has already been reported (it succeeded, say, and the maintenance
    // request after it failed) is not reported a second time.
    if (!outcome_reported_)
        report_outcome(Outcome::Failed);
}

// Differs from an unexpected error in that the status keeps naming the storage's failure instead
// of going back to idle, and the engine command that met it goes into the log and the history.
void BackupThread::handle_storage_failure(const StorageFailed& failed)
{
    // Ended first, so that no engine is left running when the service hears that the backup is
    // over.
    end_engine_child();
    const QString message = QStringLiteral("Storage failure during the engine's %1 command: %2")
                                .arg(failed.command, failed.failure.cause);
    get_logger().error(message);
    // The history keeps the same fixed words, as a reason within a sentence.
    record_failed_pass(message.left(1).toLower() + message.mid(1));
    // Refused credentials are the service's fault, and an outage of its storage may be too.
    sentry::capture_exception(QStringLiteral("StorageFailure"), message);
    update_status(QString(), storage_failure_text(failed.failure.kind));
    report(&BackupThread::backup_complete);
    report_outcome(Outcome::Failed);
}

void BackupThread::end_engine_child()
{
    std::unique_ptr<EngineProcess> child;
    {
        QMutexLocker lock(&mutex_);
        // Taken out under the lock but waited for outside it: the wait may last, and the service's
        // calls need the same mutex. From here on backup_running() is false and a stop finds no
        // process.
        child = std::move(process_);
    }
    if (child && !child->has_exited()) {
        child->terminate();
        child->wait();
    }
}

// The order matters: the preparation settles the computer, the repository and the selection, on
// which the verdict about changes, the tagging memo and the engine run depend. A pass during
// maintenance ends here without the engine, and one with nothing changed takes the short way
// through record_unchanged_pass().
void BackupThread::backup()
{
    const Prepared prepared = pre_backup();
    get_logger().info(QStringLiteral("After pre_backup"));
    // A record without the field is an error and not read as "no maintenance": guessing could
    // start a backup in the middle of one.
    if (!prepared.computer.maintenance)
        throw CycleError(QStringLiteral("MissingField"), QStringLiteral("the computer record has no \"maintenance\""));
    if (*prepared.computer.maintenance) {
        update_status(QString(), maintenance_text());
        return;
    }
    get_logger().info(QStringLiteral("inside if"));
    if (changes_) {
        const ChangeTracker::Verdict verdict = changes_->verdict(force_run_, selection_);
        // No reason for a full pass means that nothing changed; the totals of the last backup then
        // stand for this one.
        if (!verdict.full_pass_reason) {
            record_unchanged_pass(verdict.unchanged_totals.files, verdict.unchanged_totals.bytes);
            return;
        }
        get_logger().info(QStringLiteral("The engine backs up: %1.").arg(*verdict.full_pass_reason));
    }
    const TaggingMemo tagging(prepared.computer.id, selection_);
    tagging.drop_unless_current();
    RunResult result;
    bool terminated = false;
    {
        QMutexLocker lock(&mutex_);
        terminated = backup_terminated_;
    }
    if (!terminated) {
        result = execute_restic_backup_command(prepared.repository);
        bool deferred = false;
        {
            QMutexLocker lock(&mutex_);
            deferred = stopped_for_deferral_;
        }
        // The engine was never started, so there is no lock to remove and no snapshot to tag.
        if (result.held_back) {
            throw_if_cancelled();
        } else if (deferred) {
            // Stopped for the conditions: only the engine's lock must not stay behind; the rest of
            // the clean-up comes with the pass that resumes.
            throw_if_cancelled();
            unless_storage_failed(unlock_repo(prepared.repository));
        } else {
            // Runs after a stop by hand and after an engine that ended early as well; the last
            // argument lets the tagging know which it was.
            execute_restic_snapshots_clean_command(prepared.repository, tagging, result.finished);
        }
    }
    // Reached by finished, stopped and held-back runs alike; maintenance is asked for only after a
    // finished one.
    post_backup(result);
    if (result.finished)
        request_for_maintenance();
}

void BackupThread::record_unchanged_pass(qint64 files, qint64 bytes)
{
    get_logger().info(
        QStringLiteral("Nothing changed in the selected folders since the last backup: no engine command runs."));
    RunResult unchanged;
    unchanged.files_done = files;
    unchanged.bytes_done = bytes;
    // Counts as a finished backup, so the time of the last backup moves on. The summary stays
    // empty, by which record_ended_pass() tells this pass from a real engine run.
    unchanged.finished = true;
    post_backup(unchanged);
    request_for_maintenance();
}

// Sets the pass up and finds its computer and repository, or throws the reason why it cannot run.
// It begins with a reset because fields of the last pass would otherwise decide this one: an old
// stop flag, for example, would make backup() skip the engine.
BackupThread::Prepared BackupThread::pre_backup()
{
    // Emptied before anything can fail, so that the missing folders of the last pass do not turn
    // up in the status of this one.
    selection_ = {};
    {
        QMutexLocker lock(&mutex_);
        process_.reset();
        backup_terminated_ = false;
        stopped_for_deferral_ = false;
        stop_deferral_.reset();
        backup_child_done_ = false;
        // A copy under the lock for the other threads; force_run_ itself belongs to this thread
        // and is read without one.
        pass_forced_ = force_run_;
        deferral_.reset();
        // Fetched before progress lines overwrite it; stop_child_locked() puts it back.
        initial_selected_files_ = get_selected_files();
    }
    update_client_version();
    update_status(QString(), main_window_text(QStringLiteral(QT_TRANSLATE_NOOP("MainWindow", "Preparing for backup"))));
    write_inclusion_exclusion_files();

    // A configuration without a usable id names no computer at the service: this one is registered
    // anew, as one the service has lost is.
    const std::optional<qint64> computer_id = config().computer_id();
    const ComputerFetch fetch = computer_id ? get_computer(*computer_id) : ComputerFetch{};
    throw_if_cancelled();
    // Must be checked before the record: a service out of reach does not mean that the computer is
    // lost, and registering it again would give it a new repository.
    if (fetch.connection_failed)
        throw ServiceConnectionError{fetch.connection_error};
    std::optional<ComputerRecord> computer = fetch.record;
    if (!computer_id || fetch.computer_lost()) {
        // The account password becomes the new repository's password: never register with none.
        const Credentials credentials = get_credentials();
        if (!credentials.password) {
            get_logger().error(
                QStringLiteral("The service no longer knows this computer and no account password is stored to "
                               "register it again (%1); the user must sign in again.")
                    .arg(credentials.keyring_error.isEmpty() ? QStringLiteral("none in the credential store")
                                                             : credentials.keyring_error));
            throw ApiError();
        }
        const ComputerRegistration registration = create_computer(credentials.username, *credentials.password);
        throw_if_cancelled();
        if (registration.record) {
            // Not looked at: a repository that could not be made is logged and reported inside, and
            // the engine run that follows fails on its own.
            static_cast<void>(create_restic_repo_or_die(
                *registration.record, [this](std::chrono::milliseconds duration) { return pause(duration); }));
            throw_if_cancelled();
            // Saved only once the attempt to create the repository has returned; a cancellation
            // before this line leaves the old id in the configuration.
            config().set(key::COMPUTER_ID, QString::number(registration.record->id));
            computer = registration.record;
        }
    }
    // Neither the fetch nor a registration gave a record; the person is asked to sign in again.
    if (!computer)
        throw ApiError();

    const std::optional<QJsonObject> usage = get_space_usage();
    throw_if_cancelled();
    if (!usage || !usage->value(QStringLiteral("available")).isDouble()
        || !usage->value(QStringLiteral("used")).isDouble())
        throw CycleError(QStringLiteral("SpaceUsageUnavailable"),
                         QStringLiteral("the storage quota could not be read"));
    // No room left counts as full: 100 available with 100 used ends the pass, 100 with 99 used
    // lets it go on, however much there is to back up.
    if (usage->value(QStringLiteral("available")).toDouble() - usage->value(QStringLiteral("used")).toDouble() <= 0)
        throw NotEnoughSpaseAtStorage();
    // Built before the return statement moves the record away.
    const Repository repository = repository_of(*computer);
    return {std::move(*computer), repository};
}

void BackupThread::write_inclusion_exclusion_files()
{
    throw_if_cancelled();
    // Kept for the whole pass: the change tracker, the tagging memo, the status text and the
    // outcome work from this same selection.
    selection_ = write_selection_files();
    get_logger().info(QStringLiteral("Inclusion and exclusion files written."));
    for (const QString& path : std::as_const(selection_.missing))
        get_logger().error(QStringLiteral("An included folder or file does not exist and is not backed up: ") + path);
}

QString BackupThread::status_after_pass() const
{
    if (selection_.missing.isEmpty())
        return idle_text();
    return translate(QStringLiteral("MainWindow"), QStringLiteral("Not found, so not backed up: %{folders}"),
                     {{QStringLiteral("folders"), selection_.missing.join(QStringLiteral("; "))}});
}

// Starts the engine unless the thread is being stopped or the conditions forbid it, then follows
// its output to the end. A result without the finished mark means that the summary never came; a
// storage failure is thrown instead of returned.
BackupThread::RunResult BackupThread::execute_restic_backup_command(const Repository& repository)
{
    get_logger().info(QStringLiteral("Inside execute_restic_backup_command: dry_run = False"));
    // Named by the day, so passes on the same day share one log file.
    const QString log_file = QDir(LOGS_PATH())
                                 .filePath(QStringLiteral("backup-") + current_time().date().toString(Qt::ISODate)
                                           + QStringLiteral(".txt"));
    quint64 reports_before_reading = 0;
    bool forced = false;
    {
        QMutexLocker lock(&mutex_);
        reports_before_reading = condition_reports_;
        forced = pass_forced_;
    }
    // Read before the lock, since the system bus may keep us waiting; a report that arrives
    // meanwhile is as fresh and wins.
    const MachineConditions read = forced ? MachineConditions{} : read_machine_conditions();
    // Armed before the engine reads anything, so that a change it misses is heard; not under the
    // lock, since the walk over the folders takes a moment.
    if (changes_)
        changes_->backup_starting(selection_);
    EngineProcess* child = nullptr;
    {
        QMutexLocker lock(&mutex_);
        // Checked while holding the mutex that interrupt() needs: a stop either is seen here,
        // before the process exists, or finds the process and ends it.
        throw_if_cancelled();
        if (!forced) {
            // If the count was 4 before the reading and is 5 now, a report came in and is used; if
            // it is still 4, the reading is.
            const MachineConditions now = condition_reports_ != reports_before_reading ? reported_conditions_ : read;
            if (const std::optional<Deferral> deferral = backup_deferral(now)) {
                get_logger().info(
                    QStringLiteral("The backup waits before its engine starts: %1.").arg(log_reason(*deferral)));
                // The flags are set as if a running engine had been stopped, so the rest of the
                // pass records it as held back and run_passes() returns to waiting for the
                // conditions.
                backup_terminated_ = true;
                stopped_for_deferral_ = true;
                stop_deferral_ = deferral;
                RunResult held;
                held.held_back = true;
                return held;
            }
        }
        process_ = run_backup(repository, log_file);
        // The plain pointer stays good without the lock: other threads may terminate the process,
        // but only this thread resets process_, and not before the reading is over.
        child = process_.get();
    }
    // A started engine is told at once: its first line may be long in coming, and the service
    // watches a running backup for progress from its start.
    if (!child->started())
        get_logger().error(child->start_error());
    else
        report(&BackupThread::progressed, PassProgress{true, std::nullopt, std::nullopt});

    RunResult carried;
    // A blank line ends the reading like the end of the output does, while a line that is not a
    // JSON object is logged and skipped. The result of each line is the starting point for the
    // next.
    while (const std::optional<QByteArray> line = child->read_line()) {
        const QByteArray trimmed = QByteArray(*line).trimmed();
        if (trimmed.isEmpty())
            break;
        QJsonParseError parse_error;
        const QJsonDocument document = QJsonDocument::fromJson(trimmed, &parse_error);
        if (parse_error.error != QJsonParseError::NoError || !document.isObject()) {
            get_logger().error(QStringLiteral("Unable to decode json line."));
            continue;
        }
        carried = handle_backup_output(document.object(), carried);
        // Asked at each line, so that a sleep in the middle of a long backup reaches the change
        // tracker too.
        note_wake();
    }
    if (child->started())
        child->wait();
    {
        QMutexLocker lock(&mutex_);
        // From here a report of bad conditions no longer stops the pass: the engine has ended, and
        // marking its backup as stopped would throw away a result that is already there.
        backup_child_done_ = true;
    }
    // Looked at after the engine has ended, and stronger than its output: even counts read so far
    // are dropped when the storage failed.
    if (child->storage_failure())
        throw StorageFailed{*child->storage_failure(), QStringLiteral("backup")};
    return carried;
}

BackupThread::RunResult BackupThread::handle_backup_output(const QJsonObject& line, const RunResult& carried)
{
    const BackupProgress progress = read_backup_progress(line, carried.files_done, carried.bytes_done, is_windows());
    const auto now = std::chrono::steady_clock::now();
    // Status lines in quick succession are held to one write per heartbeat interval, counted from
    // the last write or, at first, from the thread's creation. The summary is written at once, as
    // no later line would bring its final counts.
    if (now - status_updated_at_ > std::chrono::seconds(HEARTBEAT_SECONDS) || progress.finished) {
        update_status(progress.selected_files, progress.current_status);
        // The summary ends the backup: what the bar shows next is that none runs.
        if (!progress.finished)
            report(&BackupThread::progressed, progress.pass);
        status_updated_at_ = now;
    }
    // Counts come from this line or, when it has none, from the ones before; the finished mark
    // comes from this line alone.
    RunResult result{progress.files_done, progress.bytes_done, progress.finished, false, carried.summary};
    if (line.value(QStringLiteral("message_type")).toString() == QLatin1String("summary"))
        result.summary = line;
    return result;
}

// Each step is an engine command that may take long, so a cancellation is looked for between them,
// and a storage failure in one ends the pass before the next.
void BackupThread::execute_restic_snapshots_clean_command(const Repository& repository, const TaggingMemo& tagging,
                                                          bool backup_finished)
{
    update_status(QString(), main_window_text(QStringLiteral(QT_TRANSLATE_NOOP("MainWindow", "Cleaning snapshots"))));
    tag_snapshots(repository, tagging, backup_finished);
    throw_if_cancelled();
    unless_storage_failed(run_forget_snapshots_policy(repository));
    throw_if_cancelled();
    unless_storage_failed(run_cache_cleanup(repository));
    // Folder maps are kept as long as the engine's cache, 30 days when the configuration gives no
    // number.
    remove_folder_maps(config().cache_ttl_in_days().value_or(30));
}

// Removes the engine's lock, then tags the snapshots that lack a tag. The listing is skipped when
// the memo says the tags are complete, the backup finished and the history does not need it.
void BackupThread::tag_snapshots(const Repository& repository, const TaggingMemo& tagging, bool backup_finished)
{
    throw_if_cancelled();
    // Comes before the shortcut below, so the lock is removed even when no snapshot needs a tag.
    unless_storage_failed(unlock_repo(repository));
    // A history begun by this thread waits for the listing to bring in the backups made before.
    const bool history_waits = history_ && history_->valid() && history_->begun() && !history_filled_;
    // A backup that did not finish made no snapshot, but its listing is what tells a repository the
    // storage has lost, as it always did.
    if (tagging.tags_complete() && backup_finished && !history_waits) {
        get_logger().info(QStringLiteral("The same selection as the last tagged backup: no snapshot needs a tag."));
        return;
    }
    throw_if_cancelled();
    const FinishedRun listing = unless_storage_failed(list_snapshots(repository));
    const std::optional<QList<QJsonObject>> snapshots = json_objects(listing.standard_output);
    // An empty array is a valid list with nothing to tag; output of another shape is an error,
    // with the exit status as a hint to its cause.
    if (!snapshots)
        throw CycleError(
            QStringLiteral("MalformedSnapshotList"),
            QStringLiteral("the engine's snapshot list is not a JSON array (exit status %1)").arg(listing.exit_code));
    // Each listing that is taken goes to the history, and once one has, a history begun by this
    // thread no longer forces another.
    if (history_) {
        history_->fill_from_snapshots(*snapshots);
        history_filled_ = true;
    }
    for (const SnapshotTag& missing : missing_snapshot_tags(*snapshots)) {
        throw_if_cancelled();
        unless_storage_failed(add_tag(repository, missing.tag, missing.snapshot_id));
    }
    // Reached only if no cancellation or storage failure broke off the loop; otherwise the next
    // pass lists the snapshots again.
    tagging.remember();
}

// Closes the pass in a fixed order: status, time of the last backup, release of the process,
// history, log, and then the signals, so that a listener finds the files and the history already
// up to date.
void BackupThread::post_backup(const RunResult& result)
{
    update_status(QString(), status_after_pass());
    bool terminated = false;
    {
        QMutexLocker lock(&mutex_);
        terminated = backup_terminated_;
    }
    // Both counts must be above zero for the time of the last backup to move: 12 files with 0
    // bytes leave it as it was, though the pass can still be reported as succeeded.
    const bool counted = result.files_done.value_or(0) != 0 && result.bytes_done.value_or(0) != 0;
    if (counted && !terminated && result.finished) {
        throw_if_cancelled();
        save_not_found(selection_.missing);
        if (changes_)
            changes_->backed_up({*result.files_done, *result.bytes_done});
        update_status(QString(), QString(), date_time_text(current_time(), chosen_locale()));
        update_last_backed_up_online(*result.files_done, *result.bytes_done);
    }
    {
        QMutexLocker lock(&mutex_);
        // Released before the signals go out, so that the service finds no backup running when it
        // hears of the end.
        process_.reset();
    }
    record_ended_pass(result, terminated);
    // Logged before anyone hears of the end, so that the log tells the pass in the order it ran.
    get_logger().info(translate(
        QStringLiteral("MainWindow"),
        QStringLiteral(
            "Backup process finished (backup_terminated=%{backup_terminated}, backup_finished=%{backup_finished})."),
        {{QStringLiteral("backup_terminated"), terminated}, {QStringLiteral("backup_finished"), result.finished}}));
    report(&BackupThread::backup_complete);
    // A terminated pass, whether stopped by hand or for the conditions, reports no outcome, so it
    // is neither a success nor a failure for the notices.
    if (!terminated && !result.finished)
        report_outcome(Outcome::Failed);
    else if (!terminated)
        report_outcome(selection_.missing.isEmpty() ? Outcome::Succeeded : Outcome::FoldersMissing);
}

void BackupThread::record_ended_pass(const RunResult& result, bool terminated)
{
    const QDateTime ended = current_time();
    // Checked first, since a terminated engine usually leaves no summary and would otherwise be
    // recorded as a failure.
    if (terminated) {
        std::optional<Deferral> stopped_for;
        {
            QMutexLocker lock(&mutex_);
            if (stopped_for_deferral_)
                stopped_for = stop_deferral_;
        }
        record_pass(pass_without_backup(pass_started_, ended,
                                        stopped_for ? PassRecord::Outcome::HeldBack : PassRecord::Outcome::Stopped,
                                        stopped_for ? log_reason(*stopped_for) : QString()));
        // A pass held back for the conditions is now in the history, so pass_held_back() adds no
        // second entry for the same wait; a stop by hand clears the mark.
        held_back_recorded_ = stopped_for.has_value();
    } else if (!result.finished) {
        record_failed_pass(QStringLiteral("the engine ended without its summary"));
    } else if (result.summary.isEmpty()) {
        // Finished but without a summary: this comes from record_unchanged_pass(), where no engine
        // ran.
        record_pass(unchanged_pass(pass_started_, ended, result.files_done.value_or(0), result.bytes_done.value_or(0)));
    } else {
        record_pass(backed_up_pass(pass_started_, ended, result.summary));
    }
}

void BackupThread::update_last_backed_up_online(qint64 files_done, qint64 bytes_done)
{
    update_computer_record(
        {{QStringLiteral("last_backed_up_num_files"), files_done},
         {QStringLiteral("last_backed_up_size"), bytes_done},
         {QStringLiteral("last_backed_up_at"), current_time().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
    get_logger().info(QStringLiteral("Updated online computer record."));
}

// Runs after the pass has been recorded and reported, so a failure here changes neither its record
// nor its outcome.
void BackupThread::request_for_maintenance()
{
    Logger& logger = get_logger();
    logger.info(QStringLiteral("Maintenance requested"));
    const bool due = maintenance_due(config().maintenance_interval_days(), config().get(key::MAINTENANCE_DATE),
                                     current_time().date());
    logger.info(due);
    if (!due)
        return;
    logger.info(QStringLiteral("Maintenance inside IF"));
    throw_if_cancelled();
    // Saved before asking, so that a failed request is not repeated before the next interval.
    config().set(key::MAINTENANCE_DATE, current_time().date().toString(Qt::ISODate));
    const bool started = run_maintenance();
    // If the maintenance did not start, the text that post_backup() wrote is put back in place.
    update_status(QString(), started ? maintenance_text() : status_after_pass());
}

void BackupThread::update_client_version()
{
    update_computer_record({{QStringLiteral("client_version"), VERSION}});
}

void BackupThread::update_computer_record(const QJsonObject& fields)
{
    throw_if_cancelled();
    // Without a usable id there is no record to update; the record fetch registers this computer.
    const std::optional<qint64> computer_id = config().computer_id();
    if (!computer_id)
        return;
    update_computer(*computer_id, fields);
}

BackupThread::Credentials BackupThread::get_credentials() const
{
    Credentials credentials{config().get(key::USERNAME), std::nullopt, QString()};
    // The error text is kept beside the missing password, so that pre_backup() can log why there
    // is none.
    credentials.password = get_password_from_keyring(&credentials.keyring_error);
    return credentials;
}

// An empty argument leaves its text as it is, so a call can change one of the three alone. The
// check for a stop comes first because a thread that has been replaced must not write over the
// texts of its successor; callers must therefore expect this method to throw.
void BackupThread::update_status(const QString& selected_for_backup, const QString& current_status,
                                 const QString& last_backed_up)
{
    throw_if_cancelled();
    if (!selected_for_backup.isEmpty())
        save_selected_files(selected_for_backup);
    if (!current_status.isEmpty())
        save_current_status(current_status);
    if (last_backed_up.isEmpty())
        return;
    // A backup that left chosen folders out is not a clean success.
    const QString sentence = selection_.missing.isEmpty()
        ? QStringLiteral(QT_TRANSLATE_NOOP("MainWindow", "You are backed up as of %{last_backed_up}"))
        : QStringLiteral(
            QT_TRANSLATE_NOOP("MainWindow", "Backed up as of %{last_backed_up}, but some folders were not found"));
    save_last_backed_up(
        translate(QStringLiteral("MainWindow"), sentence, {{QStringLiteral("last_backed_up"), last_backed_up}}));
}

}  // namespace corvantis
