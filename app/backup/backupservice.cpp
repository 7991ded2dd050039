/*
 * Keeps one backup thread going and turns what it reports into signals for the user interface.
 * start() brings up the heartbeat, the first thread and the watches; a manual start or a stuck
 * backup lets go of the thread and launches another, which gets the same change tracker. The
 * ticker starts once a backup is seen running, through a status write or a progress signal, and
 * stops at the first tick that finds none. Reports of power, network and sleep are passed on to
 * the thread, which decides for itself what they mean for its pass.
 */
#include "backup/backupservice.h"

#include "backup/backupage.h"
#include "backup/backuppause.h"
#include "backup/changetracker.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/constants.h"
#include "core/heartbeatwriter.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/statusnews.h"
#include "core/worker.h"
#include "platform/machineconditionswatch.h"
#include "platform/sleepsignal.h"

namespace corvantis {

BackupService::BackupService(Timing timing, QObject* parent)
    : QObject(parent)
    , timing_(timing)
    , selected_files_(SELECTED_FILES_PATH)
    , changes_(std::make_shared<ChangeTracker>())
{
    // Only the interval is set here; follow_backup() starts the ticker.
    ticker_.setInterval(int(timing_.tick.count()));
    connect(&ticker_, &QTimer::timeout, this, &BackupService::tick);
    connect(&backup_age_look_, &DueTimer::due, this, &BackupService::look_at_backup_age);
}

BackupService::BackupService(QObject* parent)
    : BackupService(Timing{}, parent)
{
}

BackupService::~BackupService()
{
    let_go_of(heartbeat_, this);
    // Not release_backup_thread(): nothing is told while the owner may be half gone.
    let_go_of(thread_, this);
}

void BackupService::start()
{
    heartbeat_ = new HeartbeatWriter;
    start_worker(heartbeat_);
    launch_backup_thread(false);

    conditions_watch_ = new MachineConditionsWatch(this);
    connect(conditions_watch_, &MachineConditionsWatch::changed, this, &BackupService::conditions_reported);
    conditions_watch_->start();
    // Queued, so the slot runs from the event loop and not inside the write that caused the
    // signal.
    connect(&status_news(), &StatusNews::written, this, &BackupService::status_written, Qt::QueuedConnection);

    sleep_signal_ = new SleepSignal(this);
    connect(sleep_signal_, &SleepSignal::woke, this, [this] {
        get_logger().info(QStringLiteral("The computer woke from sleep."));
        changes_->slept();
        if (thread_)
            thread_->look_again();
    });

    look_at_backup_age();
    emit status_changed();
}

bool BackupService::backup_running() const
{
    return thread_ && thread_->backup_running();
}

void BackupService::toggle_backup()
{
    if (backup_running()) {
        thread_->stop_backup();
        stuck_.reset();
        emit status_changed();
        return;
    }
    // Idle or pausing between passes: a new thread runs a pass at once, whatever the schedule.
    release_backup_thread();
    launch_backup_thread(true);
}

void BackupService::back_up_now()
{
    // toggle_backup() would stop a backup that is already running.
    if (!backup_running())
        toggle_backup();
}

void BackupService::stop_backup()
{
    if (backup_running())
        thread_->stop_backup();
}

void BackupService::settings_changed()
{
    // The conditions are the same as before; handing them over again makes the thread judge them
    // against the settings as they are now.
    if (thread_)
        thread_->conditions_changed(conditions_);
}

void BackupService::tick()
{
    if (!backup_running()) {
        ticker_.stop();
        look_at_backup_age();
    } else {
        // A change in this status text is what counts as progress; the thread rewrites it while
        // the engine reports its counts.
        stuck_.observe(selected_files_.text());
        if (stuck_.stuck())
            restart_backup();
    }
    emit status_changed();
}

void BackupService::status_written()
{
    follow_backup();
    if (!backup_running())
        look_at_backup_age();
    emit status_changed();
}

void BackupService::follow_backup()
{
    if (ticker_.isActive() || !backup_running())
        return;
    // The first tick comes at once, so the panel does not wait a whole interval to show the
    // backup.
    ticker_.start();
    tick();
}

void BackupService::look_at_backup_age()
{
    const std::optional<QDateTime> last_backup = last_backup_time();
    if (const std::optional<FailureNotice> notice = notices_.overdue(last_backup, current_time(), held_back()))
        emit notice_due(*notice);
    // Armed anew after each look, since the last backup or the notices already given may have
    // moved the next moment.
    backup_age_look_.arm(notices_.next_overdue(last_backup));
}

void BackupService::restart_backup()
{
    // Read before the thread is let go of, so that a backup the person asked for restarts as a
    // forced one, past the schedule, a pause and the conditions.
    const bool forced = thread_->pass_forced();
    release_backup_thread();
    launch_backup_thread(forced);
    get_logger().info(QStringLiteral("Backup restarted."));
    if (const std::optional<FailureNotice> notice = notices_.backup_stuck())
        emit notice_due(*notice);
}

void BackupService::launch_backup_thread(bool force_run)
{
    stuck_.reset();
    Logger& logger = get_logger();
    logger.info(QStringLiteral("Before BackupThread (MainWindow)"));
    thread_ = new BackupThread(force_run, std::chrono::seconds(SLEEP_SECONDS), timing_.look, changes_);
    logger.info(QStringLiteral("After BackupThread (MainWindow)"));
    connect(thread_, &BackupThread::api_error, this, &BackupService::sign_in_needed);
    connect(thread_, &BackupThread::space_limit, this, &BackupService::storage_full);
    connect(thread_, &BackupThread::backup_complete, this, [this] {
        stuck_.reset();
        emit progressed(PassProgress{});
        emit status_changed();
    });
    connect(thread_, &BackupThread::progressed, this, [this](const PassProgress& progress) {
        // The thread sends a progress signal as soon as the engine has started, so ticking begins
        // even before a status file is written.
        follow_backup();
        emit progressed(progress);
    });
    connect(thread_, &BackupThread::pass_ended, this,
            [this](BackupThread::Outcome outcome, const QStringList& missing_folders) {
                emit pass_ended(outcome);
                if (outcome == BackupThread::Outcome::Succeeded)
                    emit backed_up_cleanly();
                // Timed by the clock of time awake, so hours asleep do not count between failures.
                if (const std::optional<FailureNotice> notice
                    = notices_.pass_ended(outcome, awake_time(), missing_folders))
                    emit notice_due(*notice);
            });
    start_worker(thread_);
}

void BackupService::release_backup_thread()
{
    if (!thread_)
        return;
    let_go_of(thread_, this);
    // The thread let go of may end without a last word, so the progress display is cleared here.
    emit progressed(PassProgress{});
}

void BackupService::conditions_reported(const MachineConditions& now)
{
    conditions_ = now;
    get_logger().info(QStringLiteral("Connection %1, power %2.")
                          .arg(now.metered ? QStringLiteral("metered") : QStringLiteral("unmetered"),
                               now.on_battery ? QStringLiteral("on battery") : QStringLiteral("on mains")));
    if (thread_)
        thread_->conditions_changed(now);
}

HeldBack BackupService::held_back() const
{
    // In order: a pause is in force, the schedule is not the automatic one, and the condition the
    // thread waits for, if there is one.
    return {backups_paused_until().has_value(), config().get(key::BACKUP_SCHEDULE) != QLatin1String(SCHEDULE_AUTOMATIC),
            thread_ ? thread_->deferral() : std::nullopt};
}

}  // namespace corvantis
