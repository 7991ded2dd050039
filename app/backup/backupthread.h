#pragma once

#include "backup/backupdeferral.h"
#include "backup/backupprogress.h"
#include "backup/selectionfiles.h"
#include "core/constants.h"
#include "core/wakedetector.h"
#include "core/worker.h"
#include "engine/engineprocess.h"
#include "engine/repository.h"
#include "platform/machineconditions.h"

#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace corvantis {

class ChangeTracker;
class PassHistory;
struct PassRecord;
class TaggingMemo;
struct StorageFailed;

// Backs this computer up once per pass and pauses an hour between passes, for as long as the
// program runs: a worker (core/worker.h). It reports through the status files and its signals,
// never through a widget. A pass that comes due while unlock or prune runs waits for it to end
// (engine/repositoryuse.h).
//
// The window replaces a thread by asking it to stop: from then on the thread starts no engine
// child, writes no status text, emits nothing and saves no setting; it ends as soon as the step it
// is in returns (a service call within its time-out; a pause or an engine command at once, the
// engine child being asked to end at once). The end of the program stops it the same way.
//
// The pause between passes counts wall-clock time, so that the hours a laptop sleeps count too: a
// wake that finds the pause over starts the next pass within LOOK_INTERVAL (look_again() makes it
// sooner). A scheduled pass waits while backup_deferral() (backup/backupdeferral.h) says so, with
// the current status telling why, and starts within LOOK_INTERVAL of the reason clearing. The
// conditions are asked again just before the engine's backup starts, so that a change during the
// service calls or the wait for unlock or prune holds the pass back too. A running scheduled
// backup that the conditions no longer allow is stopped, leaves no lock in the repository, and
// resumes once they allow it again; a backup whose engine has already finished is not stopped by
// them, so its clean-up runs and it is recorded. A pass the person started does neither.
//
// Given a change tracker (backup/changetracker.h), a scheduled pass whose selection has not
// changed since the last full backup runs no engine command: it records that backup's totals
// again, the texts and the service's record saying backed up, as a pass with the engine would.
// Without one every pass runs the engine.
//
// Each pass that starts, and each due pass held back, is kept in the history
// (history/passhistory.h), opened by the thread for its own use; a history that cannot be written
// is logged and never stops a backup. A backup of the same selection as the last one whose
// snapshots were all tagged leaves out the snapshot listing of its clean-up (backup/taggingmemo.h).
//
// A storage that refuses the credentials or cannot be reached (engine/storagewatch.h) ends the
// pass at the engine command it failed, with no clean-up after it: the current status says which,
// the log and an error report name the cause, and the pass ends as Failed.
class BackupThread final : public Worker {
    Q_OBJECT
public:
    explicit BackupThread(bool force_run = false,
                          std::chrono::milliseconds pass_pause = std::chrono::seconds(SLEEP_SECONDS),
                          std::chrono::milliseconds look_interval = LOOK_INTERVAL,
                          std::shared_ptr<ChangeTracker> changes = nullptr);

    // How often a pause looks at the wall clock and a waiting pass at the conditions.
    static constexpr std::chrono::milliseconds LOOK_INTERVAL{std::chrono::seconds(30)};

    // Whether an engine backup child belongs to the current cycle. GUI thread.
    bool backup_running();
    // Stops the running engine child; the cycle still cleans up and reports. GUI thread.
    void stop_backup();

    bool backup_recurring() const;
    // Whether the current pass runs whatever the schedule and the conditions. Any thread.
    bool pass_forced();

    // The system reports new conditions. A scheduled backup they no longer allow is stopped; a
    // pass that waits looks again at once. GUI thread.
    void conditions_changed(const MachineConditions& now);
    // The computer woke, or a setting changed: a pause looks at once at its schedule and at the
    // conditions. Any thread.
    void look_again();
    // Why scheduled passes wait now, if they do. Any thread.
    std::optional<Deferral> deferral();

    // How a pass that ran ended, as far as the person should hear of it. A pass stopped by the
    // person, one for a repository under maintenance and one that needs a new sign-in (api_error)
    // report nothing here. FoldersMissing: the backup finished, but included folders that do not
    // exist were left out; the current status names them once the pass is over, and pass_ended
    // carries them.
    enum class Outcome { Succeeded, Failed, QuotaExhausted, ServiceUnreachable, FoldersMissing };
    Q_ENUM(Outcome)

signals:
    void api_error();
    void space_limit();
    void backup_complete();
    // `missing_folders`: the included folders and files that were not found; empty unless
    // FoldersMissing.
    void pass_ended(corvantis::BackupThread::Outcome outcome, const QStringList& missing_folders);
    // While the engine backs up, at most once a second: how far it is.
    void progressed(const corvantis::PassProgress& progress);

protected:
    void work() override;
    // Ends the running engine child under the lock its start holds: a child is refused or ended.
    void interrupt() override;

private:
    struct RunResult {
        std::optional<qint64> files_done;
        std::optional<qint64> bytes_done;
        bool finished = false;
        // The conditions held the backup back before its engine started: no lock to remove.
        bool held_back = false;
        // The engine's summary line; empty when it wrote none.
        QJsonObject summary;
    };
    struct Prepared {
        ComputerRecord computer;
        Repository repository;
    };
    struct Credentials {
        QString username;
        std::optional<QString> password;  // nothing when none is stored or the store failed
        QString keyring_error;  // why the store failed; empty when it simply holds no password
    };

    void run_passes();
    // Waits for the next pass: false when stopped meanwhile.
    bool wait_for_next_pass();
    // Whether the conditions hold the scheduled pass back; the current status says so when this
    // changes.
    bool pass_held_back();
    // Logs a sleep of the computer since the last look, during a pass or between passes.
    void note_wake();
    // Passes are skipped for the schedule or a pause: a wait for the conditions no longer counts.
    void forget_deferral();
    // Whether the last pass was stopped because of the conditions, and forgets it.
    bool take_deferral_stop();
    // Under mutex_: ends the engine child and puts the selected-files text back.
    void stop_child_locked();
    // One pass that runs a backup cycle, its errors handled and reported.
    void run_pass();
    void backup();
    // The pass goes without the engine: the last full backup's totals stand for it.
    void record_unchanged_pass(qint64 files, qint64 bytes);
    Prepared pre_backup();
    void write_inclusion_exclusion_files();
    RunResult execute_restic_backup_command(const Repository& repository);
    RunResult handle_backup_output(const QJsonObject& line, const RunResult& carried);
    void execute_restic_snapshots_clean_command(const Repository& repository, const TaggingMemo& tagging,
                                                bool backup_finished);
    // The snapshot listing and the tags it calls for, unless the backup finished and `tagging`
    // knows that none is missing.
    void tag_snapshots(const Repository& repository, const TaggingMemo& tagging, bool backup_finished);
    void post_backup(const RunResult& result);
    void record_ended_pass(const RunResult& result, bool terminated);
    void update_last_backed_up_online(qint64 files_done, qint64 bytes_done);
    void request_for_maintenance();
    void update_client_version();
    void update_computer_record(const QJsonObject& fields);
    Credentials get_credentials() const;
    void update_status(const QString& selected_for_backup, const QString& current_status = QString(),
                       const QString& last_backed_up = QString());

    // "Idle", or, when included folders were missing, the status that names them.
    QString status_after_pass() const;
    void handle_unexpected_error(const QString& type_name, const QString& message);
    // The pass ends at once, told in the log and the current status; the next pass tries again.
    void handle_storage_failure(const StorageFailed& failed);
    void end_engine_child();
    // Throws CycleCancelled once a stop has been requested; every step that starts a child,
    // writes a status text, saves a setting or emits asks first.
    void throw_if_cancelled() const;
    // Emits pass_ended once per pass, unless stopped.
    void report_outcome(Outcome outcome);
    // Keeps the pass in the history, once per pass.
    void record_pass(const PassRecord& pass);
    // The current pass ended without a backup, for this reason.
    void record_failed_pass(const QString& reason);

    const std::chrono::milliseconds pass_pause_;
    const std::chrono::milliseconds look_interval_;
    const std::shared_ptr<ChangeTracker> changes_;
    bool force_run_;
    bool outcome_reported_ = false;
    // The history this thread writes, while work() runs.
    PassHistory* history_ = nullptr;
    bool history_failure_logged_ = false;
    bool history_filled_ = false;
    QDateTime pass_started_;
    bool pass_recorded_ = false;
    // The conditions' hold on the passes is in the history: one row until it clears.
    bool held_back_recorded_ = false;
    // What this pass backs up, as written for the engine; the included paths it found missing are
    // named by the status after the pass.
    WrittenSelection selection_;
    std::chrono::steady_clock::time_point status_updated_at_;
    WakeDetector wake_;

    // Shared with the GUI thread.
    QMutex mutex_;
    std::unique_ptr<EngineProcess> process_;
    bool backup_terminated_ = false;
    QString initial_selected_files_;
    // The current pass runs whatever the conditions: the person started it.
    bool pass_forced_ = false;
    bool stopped_for_deferral_ = false;
    // Why the running backup was stopped for the conditions.
    std::optional<Deferral> stop_deferral_;
    // The engine's backup of this pass has ended; what follows is its clean-up.
    bool backup_child_done_ = false;
    std::optional<Deferral> deferral_;
    // The conditions the system last reported, and how many reports have come.
    MachineConditions reported_conditions_;
    quint64 condition_reports_ = 0;
};

}  // namespace corvantis
