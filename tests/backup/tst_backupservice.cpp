#include "backup/backupservice.h"
#include "backupfixture.h"
#include "core/config.h"
#include "core/heartbeat.h"
#include "core/paths.h"
#include "core/status.h"
#include "fakeengine.h"
#include "keyringtestmain.h"
#include "scopedoverrides.h"
#include "systempeers.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <csignal>
#include <memory>

using namespace corvantis;
using namespace std::chrono_literals;
using Outcome = BackupThread::Outcome;

namespace {

constexpr int CYCLE_TIMEOUT_MS = 120000;
// Quick, so that a test sees many ticks and looks within its patience.
const BackupService::Timing QUICK{50ms, 100ms};
// A thread that looks at the clocks and the conditions only once an hour: what frees a waiting
// pass within a test's patience is the system's word.
const BackupService::Timing NO_LOOK{50ms, 1h};

QString endless_backup()
{
    return test::FakeEngine::scripted_backup(
        {R"({"message_type":"status","percent_done":0.1,"files_done":1,"bytes_done":10})", "SLEEP 60"});
}

bool process_gone(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == -1;
}

// A started service with what it told.
struct ServiceUnderTest {
    explicit ServiceUnderTest(BackupService::Timing timing = QUICK)
        : service(timing)
    {
        QObject::connect(&service, &BackupService::pass_ended, [this](Outcome outcome) { outcomes << outcome; });
        QObject::connect(&service, &BackupService::notice_due,
                         [this](const FailureNotice& notice) { notices << notice; });
        service.start();
    }

    BackupService service;
    QList<Outcome> outcomes;
    QList<FailureNotice> notices;
};

}  // namespace

// The backups without a window: the schedule, the conditions, the stuck rule and the notices, with
// the real engine against the local service (a stand-in engine where a backup must hang), the
// conditions from NetworkManager on a private system bus, and the clocks replaced where hours pass.
class TestBackupService : public QObject {
    Q_OBJECT

    test::SystemPeers peers_;
    std::unique_ptr<test::InitializedClient> client_;

private slots:
    void initTestCase() { QVERIFY2(peers_.start(), qPrintable(peers_.error())); }

    void init()
    {
        QVERIFY(peers_.set_metered(2) && peers_.set_on_battery(false));
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
        QVERIFY(config().set(key::BACKUP_SCHEDULE, QStringLiteral("Automatic")));
    }
    void cleanup() { client_.reset(); }

    // The heartbeat tells that the program runs, with or without a window, also while the GUI
    // thread is busy for longer than a second start would wait.
    void the_heartbeat_goes_on_while_the_gui_thread_is_busy()
    {
        QVERIFY(config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual")));
        QFile::remove(HEARTBEAT_PATH());
        ServiceUnderTest run;
        QTRY_VERIFY(QFile::exists(HEARTBEAT_PATH()));
        QThread::msleep(2500);
        QVERIFY(is_alive());
    }

    // Idle, nothing tells of a change unless something changed; a write of this process does.
    void a_status_write_is_told_and_nothing_else()
    {
        QVERIFY(config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual")));
        ServiceUnderTest run;
        QSignalSpy changes(&run.service, &BackupService::status_changed);
        QTest::qWait(1500);
        changes.clear();
        QTest::qWait(2500);
        QCOMPARE(changes.size(), 0);
        save_current_status(QStringLiteral("Preparing for backup"));
        QVERIFY(changes.wait());
    }

    // Eight hours awake without progress: the engine is ended and a new pass starts at once, and
    // the person hears of it once. Eight hours exactly are not too long.
    void a_backup_without_progress_for_eight_hours_awake_is_restarted()
    {
        QVERIFY(config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual")));
        const test::FakeEngine engine(endless_backup());
        test::ScopedAwakeClock awake;
        ServiceUnderTest run;
        run.service.toggle_backup();
        QTRY_VERIFY_WITH_TIMEOUT(run.service.backup_running() && engine.last_pid() > 0, CYCLE_TIMEOUT_MS);
        const qint64 stuck = engine.last_pid();
        // The clock starts when a tick sees the backup run.
        QSignalSpy ticks(&run.service, &BackupService::status_changed);
        QVERIFY(ticks.wait());
        awake.advance(8h);
        QTest::qWait(500);
        QVERIFY(!process_gone(stuck));
        awake.advance(1s);
        QTRY_VERIFY_WITH_TIMEOUT(process_gone(stuck), CYCLE_TIMEOUT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(engine.last_pid() != stuck && run.service.backup_running(), CYCLE_TIMEOUT_MS);
        QVERIFY2(client_->general_log().contains(QStringLiteral(" INFO Backup restarted.\n")),
                 qPrintable(client_->general_log().right(3000)));
        QCOMPARE(run.notices.size(), 1);
        QCOMPARE(run.notices.at(0).cause, FailureNotice::Cause::BackupStuck);
        run.service.stop_backup();
        QTRY_VERIFY_WITH_TIMEOUT(!run.service.backup_running(), CYCLE_TIMEOUT_MS);
    }

    // A last backup five days old is told once, with what the program knows of the cause.
    void an_overdue_backup_is_told_with_its_reason()
    {
        QVERIFY(config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual")));
        QFile file(LAST_BACKED_UP_PATH());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-5), QFileDevice::FileModificationTime));
        file.close();
        ServiceUnderTest run;
        QTRY_COMPARE(run.notices.size(), 1);
        QCOMPARE(run.notices.at(0).cause, FailureNotice::Cause::Overdue);
        QCOMPARE(run.notices.at(0).title, QStringLiteral("No backup for 5 days"));
        QVERIFY2(run.notices.at(0).message.startsWith(QStringLiteral("Backups are set to Manual.")),
                 qPrintable(run.notices.at(0).message));
        QTest::qWait(500);
        QCOMPARE(run.notices.size(), 1);
    }

    // On a metered connection the scheduled pass waits; NetworkManager's word that the connection is
    // no longer metered frees it, with nobody asking in between.
    void a_scheduled_pass_waits_until_the_system_tells_of_a_change()
    {
        QVERIFY(peers_.set_metered(1));
        ServiceUnderTest run(NO_LOOK);
        QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), QStringLiteral("Waiting for an unmetered connection"),
                                  CYCLE_TIMEOUT_MS);
        QVERIFY(run.outcomes.isEmpty());
        QVERIFY(peers_.set_metered(2));
        QTRY_COMPARE_WITH_TIMEOUT(run.outcomes, QList<Outcome>{Outcome::Succeeded}, CYCLE_TIMEOUT_MS);
    }

    // The laptop sleeps through the hour after a pass: the wake finds the next pass due and it runs.
    void a_wake_after_the_hour_runs_the_next_pass()
    {
        const auto offset_seconds = std::make_shared<std::atomic<qint64>>(0);
        test::ScopedClock clock([offset_seconds] { return QDateTime::currentDateTime().addSecs(*offset_seconds); });
        ServiceUnderTest run;
        QTRY_COMPARE_WITH_TIMEOUT(run.outcomes, QList<Outcome>{Outcome::Succeeded}, CYCLE_TIMEOUT_MS);
        *offset_seconds += 10 * 3600;
        QTRY_COMPARE_WITH_TIMEOUT(run.outcomes, (QList<Outcome>{Outcome::Succeeded, Outcome::Succeeded}),
                                  CYCLE_TIMEOUT_MS);
        QVERIFY(client_->general_log().contains(" INFO The computer slept for about 600 minutes.\n"));
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestBackupService)
#include "tst_backupservice.moc"
