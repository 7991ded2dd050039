#include "backup/backupservice.h"

#include "backup/backupage.h"
#include "backup/backuppause.h"
#include "backup/changetracker.h"
#include "backup/conditionswatch.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/constants.h"
#include "core/heartbeat.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/worker.h"
#include "platform/sleepsignal.h"

namespace corvantis {

BackupService::BackupService(Timing timing, QObject* parent)
    : QObject(parent)
    , timing_(timing)
    , selected_files_(SELECTED_FILES_PATH)
    , changes_(std::make_shared<ChangeTracker>())
{
    ticker_.setInterval(int(timing_.tick.count()));
    connect(&ticker_, &QTimer::timeout, this, &BackupService::tick);
}

BackupService::BackupService(QObject* parent)
    : BackupService(Timing{}, parent)
{
}

BackupService::~BackupService()
{
    if (conditions_watch_)
        conditions_watch_->request_stop();
    // Not release_backup_thread(): nothing is told while the owner may be half gone.
    let_go_of(thread_, this);
}

void BackupService::start()
{
    launch_backup_thread(false);

    watch_platform_network();
    conditions_watch_ = new ConditionsWatch(timing_.conditions);
    connect(conditions_watch_, &ConditionsWatch::changed, this, [this](bool metered, bool on_battery) {
        conditions_reported({metered, on_battery});
    });
    start_worker(conditions_watch_);

    sleep_signal_ = new SleepSignal(this);
    connect(sleep_signal_, &SleepSignal::woke, this, [this] {
        get_logger().info(QStringLiteral("The computer woke from sleep."));
        changes_->slept();
        if (thread_)
            thread_->look_again();
    });

    ticker_.start();
    tick();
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
        return;
    }
    // Idle or pausing between passes: a new thread runs a pass at once, whatever the schedule.
    release_backup_thread();
    launch_backup_thread(true);
}

void BackupService::back_up_now()
{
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
    if (thread_)
        thread_->conditions_changed(conditions_);
}

void BackupService::tick()
{
    heartbeat();
    if (backup_running()) {
        stuck_.observe(selected_files_.text());
        if (stuck_.stuck())
            restart_backup();
    } else if (const std::optional<FailureNotice> notice
               = notices_.overdue(last_backup_time(), current_time(), held_back())) {
        emit notice_due(*notice);
    }
    emit ticked();
}

void BackupService::restart_backup()
{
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
    });
    connect(thread_, &BackupThread::progressed, this, &BackupService::progressed);
    connect(thread_, &BackupThread::pass_ended, this,
            [this](BackupThread::Outcome outcome, const QStringList& missing_folders) {
                emit pass_ended(outcome);
                if (outcome == BackupThread::Outcome::Succeeded)
                    emit backed_up_cleanly();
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
    return {backups_paused_until().has_value(), config().get(key::BACKUP_SCHEDULE) != QLatin1String(SCHEDULE_AUTOMATIC),
            thread_ ? thread_->deferral() : std::nullopt};
}

}  // namespace corvantis
