#pragma once

#include "backup/backupthread.h"
#include "backup/failurenotices.h"
#include "backup/stuckwatch.h"
#include "core/changedfile.h"
#include "core/duetimer.h"
#include "platform/machineconditions.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace corvantis {

class ChangeTracker;
class HeartbeatWriter;
class MachineConditionsWatch;
class SleepSignal;

// The backups of this computer, without a window: owns the backup thread (backup/backupthread.h),
// the heartbeat's writer (core/heartbeatwriter.h), the watch over the network and power conditions
// (platform/machineconditionswatch.h), the login manager's word of a wake, the watch over the
// selected folders that lets an unchanged hour go without the engine (backup/changetracker.h), the
// rule that restarts a backup without progress (backup/stuckwatch.h) and the notices of failing or
// overdue backups (backup/failurenotices.h). The control panel, the tray and the desktop's notices
// watch its signals and ask it for things; none of them holds a thread or decides when a backup
// runs.
//
// Nothing here wakes while nothing changes. The tick runs only while a backup runs: it checks the
// backup for progress and tells status_changed(); a status or configuration write of this process
// (core/statusnews.h) and a backup that starts or ends tell it too, upon which a window refreshes
// what it shows. The age of the last backup is looked at when it may have become overdue, and
// again when its next notice may come (core/duetimer.h). The heartbeat goes on in a thread of its
// own, whatever the GUI thread does.
//
// GUI thread only. Destroying it lets go of its workers: each is asked to stop and deletes itself
// once it has ended; the end of the program waits for them (core/worker.h). Nothing here fails;
// what goes wrong in a pass arrives as its outcome and notices.
class BackupService final : public QObject {
    Q_OBJECT
public:
    struct Timing {
        // How often a running backup is checked for progress and its panel told.
        std::chrono::milliseconds tick{std::chrono::seconds(1)};
        // How often the backup thread looks at the clocks between passes and at the conditions while
        // a pass waits.
        std::chrono::milliseconds look{BackupThread::LOOK_INTERVAL};
    };

    explicit BackupService(Timing timing, QObject* parent = nullptr);
    explicit BackupService(QObject* parent = nullptr);
    ~BackupService() override;

    // Starts the heartbeat, the conditions watch and the scheduled backups; status_changed() comes at
    // once.
    void start();

    // Whether an engine backup belongs to the current pass, clean-up included.
    bool backup_running() const;
    // The current backup thread; "Backup Now" and a restart replace it.
    BackupThread* backup_thread() const { return thread_; }

    // "Backup Now" while none runs, "Stop Backup" while one does.
    void toggle_backup();
    // Starts a backup unless one runs.
    void back_up_now();
    // Stops the running engine backup, if there is one; the pass still cleans up and reports.
    void stop_backup();
    // The settings may free a waiting pass or forbid a running one.
    void settings_changed();

signals:
    // What a window shows may have changed: a status write, a backup that started or ended, and
    // each tick while one runs.
    void status_changed();
    void pass_ended(corvantis::BackupThread::Outcome outcome);
    // A pass backed up everything chosen: what a notice told of no longer holds.
    void backed_up_cleanly();
    void notice_due(const corvantis::FailureNotice& notice);
    // The service no longer accepts this computer's sign-in: the person must sign in again.
    void sign_in_needed();
    // The account's storage is full: no backup can run until there is room.
    void storage_full();
    // How far the running backup is, at most once a second, and once more, not running, when it
    // has ended or was let go of.
    void progressed(const corvantis::PassProgress& progress);

private:
    void tick();
    // A status file or the configuration was written: a backup may have started, the last backup's
    // age may count from a new moment.
    void status_written();
    // Ticks while a backup runs, from the moment this is called while one does.
    void follow_backup();
    // Tells the overdue notice when it is due and arms the look for the next one.
    void look_at_backup_age();
    void launch_backup_thread(bool force_run);
    void release_backup_thread();
    // Ends the stuck backup's pass and starts a new one at once.
    void restart_backup();
    void conditions_reported(const MachineConditions& now);
    // What keeps scheduled backups from running now.
    HeldBack held_back() const;

    const Timing timing_;
    QTimer ticker_;
    DueTimer backup_age_look_;
    QPointer<BackupThread> thread_;
    QPointer<HeartbeatWriter> heartbeat_;
    MachineConditionsWatch* conditions_watch_ = nullptr;
    SleepSignal* sleep_signal_ = nullptr;
    MachineConditions conditions_;
    // Read again only when it changed on disk: the tick looks at it every second of a backup.
    ChangedFile selected_files_;
    StuckWatch stuck_;
    FailureNotices notices_;
    // Outlives each backup thread: what changed since the last full backup.
    const std::shared_ptr<ChangeTracker> changes_;
};

}  // namespace corvantis
