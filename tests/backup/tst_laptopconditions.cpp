#include "backup/backupthread.h"
#include "backupfixture.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/status.h"
#include "core/wakedetector.h"
#include "engine/repositoryuse.h"
#include "keyringtestmain.h"
#include "platform/machineconditions.h"
#include "platform/machineconditionswatch.h"
#include "platform/sleepsignal.h"
#include "recordedpasses.h"
#include "scopedoverrides.h"
#include "service/api.h"
#include "systempeers.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

using namespace corvantis;
using namespace std::chrono_literals;
using Outcome = BackupThread::Outcome;

namespace {

constexpr int CYCLE_TIMEOUT_MS = 120000;
const QString IDLE = QStringLiteral("Idle");
const QString WAITING_UNMETERED = QStringLiteral("Waiting for an unmetered connection");
const QString WAITING_MAINS = QStringLiteral("Waiting for mains power");
// Short, so that a waiting pass or a pause looks again within a test's patience.
constexpr std::chrono::milliseconds LOOK = 100ms;

// A scheduled backup thread (or one the person started) with spies on its ends.
struct ThreadUnderTest {
    explicit ThreadUnderTest(bool force_run)
        : thread(force_run, 1h, LOOK)
        , completed(&thread, &BackupThread::backup_complete)
        , outcomes(&thread, &BackupThread::pass_ended)
    {
        thread.start();
    }
    ~ThreadUnderTest()
    {
        thread.request_stop();
        thread.wait(30000);
    }

    BackupThread thread;
    QSignalSpy completed;
    QSignalSpy outcomes;
};

}  // namespace

// A laptop's life around the backup cycle: the computer sleeps and wakes, roams onto metered
// networks and unplugs. The conditions come from NetworkManager and UPower, the news of a wake
// from the login manager, all real D-Bus peers on a private system bus; the backups run with the
// real engine against the local service. Sleep itself is the clocks' seams: the wall clock jumps,
// the clock of time awake does not.
class TestLaptopConditions : public QObject {
    Q_OBJECT

    test::SystemPeers peers_;
    std::unique_ptr<test::InitializedClient> client_;

    bool set_conditions(uint metered, bool on_battery)
    {
        return peers_.set_metered(metered) && peers_.set_on_battery(on_battery);
    }

private slots:
    void initTestCase() { QVERIFY2(peers_.start(), qPrintable(peers_.error())); }

    void init()
    {
        QVERIFY(set_conditions(2, false));
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
        QVERIFY(config().set(key::BACKUP_SCHEDULE, QStringLiteral("Automatic")));
    }
    void cleanup() { client_.reset(); }

    void the_answers_come_from_network_manager_and_upower_data()
    {
        QTest::addColumn<uint>("metered");
        QTest::addColumn<bool>("on_battery");
        QTest::addColumn<bool>("counts_metered");
        QTest::newRow("metered") << 1u << false << true;
        QTest::newRow("guessed metered, on battery") << 3u << true << true;
        QTest::newRow("not metered") << 2u << false << false;
        QTest::newRow("guessed not metered") << 4u << true << false;
        QTest::newRow("unknown") << 0u << false << false;
    }
    void the_answers_come_from_network_manager_and_upower()
    {
        QFETCH(uint, metered);
        QFETCH(bool, on_battery);
        QVERIFY(set_conditions(metered, on_battery));
        const MachineConditions read = read_machine_conditions();
        QTEST(read.metered, "counts_metered");
        QCOMPARE(read.on_battery, on_battery);
    }

    // The watch asks once and then only listens: each change NetworkManager and UPower announce
    // reaches it, services that leave count as the kind case, and services that come back are
    // asked again.
    void the_watch_hears_what_the_system_tells()
    {
        MachineConditionsWatch watch;
        QList<MachineConditions> told;
        connect(&watch, &MachineConditionsWatch::changed, this, [&told](const MachineConditions& now) { told << now; });
        const auto last = [&told] { return told.isEmpty() ? std::nullopt : std::optional(told.last()); };
        watch.start();
        QTRY_COMPARE(last(), std::optional(MachineConditions{}));
        QVERIFY(peers_.set_metered(1));
        QTRY_COMPARE(last(), std::optional(MachineConditions{true, false}));
        QVERIFY(peers_.set_on_battery(true));
        QTRY_COMPARE(last(), std::optional(MachineConditions{true, true}));
        QVERIFY(peers_.set_metered(4));
        QTRY_COMPARE(last(), std::optional(MachineConditions{false, true}));

        peers_.stop_network_and_power();
        QTRY_COMPARE(last(), std::optional(MachineConditions{}));
        QVERIFY2(peers_.start_network_and_power(), qPrintable(peers_.error()));
        QVERIFY(peers_.set_metered(3));
        QTRY_COMPARE(last(), std::optional(MachineConditions{true, false}));
        // Each change was told once.
        QCOMPARE(told.size(), 6);
    }

    // Each setting holds a scheduled pass back under its own condition only; a held pass says why
    // and runs once the reason clears.
    void a_scheduled_pass_waits_for_what_the_settings_ask_data()
    {
        QTest::addColumn<uint>("metered");
        QTest::addColumn<bool>("on_battery");
        QTest::addColumn<QString>("on_metered_setting");
        QTest::addColumn<QString>("on_battery_setting");
        QTest::addColumn<QString>("waiting");
        QTest::newRow("metered, not allowed") << 1u << false << "False"
                                              << "True" << WAITING_UNMETERED;
        QTest::newRow("metered, allowed") << 1u << false << "True"
                                          << "True" << QString();
        QTest::newRow("on battery, not allowed") << 2u << true << "False"
                                                 << "False" << WAITING_MAINS;
        QTest::newRow("on battery, allowed") << 2u << true << "False"
                                             << "True" << QString();
        QTest::newRow("both, neither allowed") << 3u << true << "False"
                                               << "False" << WAITING_UNMETERED;
    }
    void a_scheduled_pass_waits_for_what_the_settings_ask()
    {
        QFETCH(uint, metered);
        QFETCH(bool, on_battery);
        QFETCH(QString, on_metered_setting);
        QFETCH(QString, on_battery_setting);
        QFETCH(QString, waiting);
        QVERIFY(config().set(key::BACKUP_ON_METERED, on_metered_setting));
        QVERIFY(config().set(key::BACKUP_ON_BATTERY, on_battery_setting));
        QVERIFY(set_conditions(metered, on_battery));
        ThreadUnderTest run(false);
        if (!waiting.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), waiting, CYCLE_TIMEOUT_MS);
            QCOMPARE(run.completed.size(), 0);
            QVERIFY(!client_->general_log().contains("Inside execute_restic_backup_command"));
            QVERIFY(set_conditions(2, false));
        }
        QVERIFY(run.outcomes.wait(CYCLE_TIMEOUT_MS));
        QCOMPARE(run.outcomes.at(0).at(0).value<Outcome>(), Outcome::Succeeded);
        QVERIFY2(get_last_backed_up().startsWith("You are backed up as of "), qPrintable(get_last_backed_up()));
    }

    // A wait outlives no change of schedule: on Manual the status no longer names the conditions.
    void a_wait_ends_when_the_schedule_turns_manual()
    {
        QVERIFY(set_conditions(1, false));
        ThreadUnderTest run(false);
        QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), WAITING_UNMETERED, CYCLE_TIMEOUT_MS);
        QCOMPARE(run.thread.deferral(), std::optional<Deferral>(Deferral::UnmeteredConnection));
        QVERIFY(config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual")));
        QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), IDLE, CYCLE_TIMEOUT_MS);
        QVERIFY(!run.thread.deferral());
        QCOMPARE(run.completed.size(), 0);
    }

    void backup_now_runs_whatever_the_conditions()
    {
        QVERIFY(config().set(key::BACKUP_ON_BATTERY, QStringLiteral("False")));
        QVERIFY(set_conditions(1, true));
        ThreadUnderTest run(true);
        QVERIFY(run.outcomes.wait(CYCLE_TIMEOUT_MS));
        QCOMPARE(run.outcomes.at(0).at(0).value<Outcome>(), Outcome::Succeeded);
        QVERIFY(!client_->general_log().contains("Scheduled backups wait"));
    }

    // The laptop roams onto a metered network mid-upload: the engine stops, no lock stays in the
    // repository, the panel says why nothing runs, and the backup resumes once the network is
    // unmetered again. A backup the person started carries on.
    void a_running_backup_stops_on_a_metered_network_and_resumes_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("scheduled") << false;
        QTest::newRow("started by the person") << true;
    }
    void a_running_backup_stops_on_a_metered_network_and_resumes()
    {
        QFETCH(bool, forced);
        client_->add_file(QStringLiteral("large.bin"), 4 * 1024 * 1024);
        QVERIFY(config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("64")));
        const ComputerRecord record = *get_computer(client_->computer_id()).record;
        const qsizetype snapshots_before = client_->snapshots().size();
        ThreadUnderTest run(forced);
        QTRY_VERIFY_WITH_TIMEOUT(run.thread.backup_running() && !client_->service().repository_locks(record).isEmpty(),
                                 CYCLE_TIMEOUT_MS);
        QVERIFY(set_conditions(1, false));
        run.thread.conditions_changed(read_machine_conditions());
        if (forced) {
            QVERIFY(run.thread.backup_running());
            QVERIFY(config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("0")));
            QVERIFY(run.outcomes.wait(CYCLE_TIMEOUT_MS));
            QCOMPARE(run.outcomes.at(0).at(0).value<Outcome>(), Outcome::Succeeded);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), WAITING_UNMETERED, CYCLE_TIMEOUT_MS);
        QCOMPARE(run.completed.size(), 1);
        QCOMPARE(run.outcomes.size(), 0);
        QVERIFY(!run.thread.backup_running());
        QCOMPARE(client_->service().repository_locks(record), QStringList());
        QCOMPARE(client_->snapshots().size(), snapshots_before);

        QVERIFY(config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("0")));
        QVERIFY(set_conditions(2, false));
        QVERIFY(run.outcomes.wait(CYCLE_TIMEOUT_MS));
        QCOMPARE(run.outcomes.at(0).at(0).value<Outcome>(), Outcome::Succeeded);
        QCOMPARE(client_->snapshots().size(), snapshots_before + 1);
        // One row for the hold, however long it lasted, then the backup.
        QList<PassRecord::Outcome> outcomes;
        for (const PassRecord& pass : test::recorded_passes())
            outcomes << pass.outcome;
        QCOMPARE(outcomes, (QList<PassRecord::Outcome>{PassRecord::Outcome::HeldBack, PassRecord::Outcome::BackedUp}));
        QCOMPARE(test::recorded_passes().at(0).reason, QStringLiteral("metered connection"));
    }

    // The laptop roams onto a metered network at each step of a scheduled pass, and the watch tells
    // the thread as it would. Before the engine's backup has started, however late, the pass waits
    // and no backup runs on the metered network; once the backup has finished, its clean-up goes on
    // and the backup is recorded like any other.
    void a_change_at_each_step_of_a_pass_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("during the service calls") << "service";
        QTest::newRow("while unlock or prune runs") << "maintenance";
        QTest::newRow("during the clean-up") << "clean-up";
    }
    void a_change_at_each_step_of_a_pass()
    {
        QFETCH(QString, step);
        const qsizetype snapshots_before = client_->snapshots().size();
        const auto roam_onto_metered = [this](BackupThread& thread) {
            QVERIFY(set_conditions(1, false));
            thread.conditions_changed(read_machine_conditions());
        };
        std::optional<RepositoryUse> maintenance;
        if (step == "maintenance")
            maintenance.emplace(RepositoryUse::Mode::Maintenance);
        if (step == "service")
            QVERIFY(client_->service().fault({"GET", "/api/v1/backups/\\d+", 0, 3000, QString(), 1}));
        ThreadUnderTest run(false);

        if (step == "clean-up") {
            QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), QStringLiteral("Cleaning snapshots"), CYCLE_TIMEOUT_MS);
            roam_onto_metered(run.thread);
            QVERIFY(run.outcomes.wait(CYCLE_TIMEOUT_MS));
            QCOMPARE(run.outcomes.at(0).at(0).value<Outcome>(), Outcome::Succeeded);
            QCOMPARE(client_->snapshots().size(), snapshots_before + 1);
            QVERIFY2(get_last_backed_up().startsWith("You are backed up as of "), qPrintable(get_last_backed_up()));
            const QJsonObject record = *client_->service().raw_record(client_->computer_id());
            QVERIFY(!record.value("last_backed_up_at").toString().isEmpty());
            QTest::qWait(int(LOOK.count()) * 5);
            QCOMPARE(run.outcomes.size(), 1);
            QVERIFY(!client_->general_log().contains("The running backup stops"));
            return;
        }
        if (step == "maintenance") {
            QTRY_VERIFY_WITH_TIMEOUT(client_->general_log().contains("The backup pass waits until unlock or prune"),
                                     CYCLE_TIMEOUT_MS);
            roam_onto_metered(run.thread);
            maintenance.reset();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), QStringLiteral("Preparing for backup"), CYCLE_TIMEOUT_MS);
            roam_onto_metered(run.thread);
        }
        QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), WAITING_UNMETERED, CYCLE_TIMEOUT_MS);
        QVERIFY(
            client_->general_log().contains(" INFO The backup waits before its engine starts: metered connection.\n"));
        QCOMPARE(run.outcomes.size(), 0);
        QCOMPARE(client_->snapshots().size(), snapshots_before);

        QVERIFY(set_conditions(2, false));
        QVERIFY(run.outcomes.wait(CYCLE_TIMEOUT_MS));
        QCOMPARE(run.outcomes.at(0).at(0).value<Outcome>(), Outcome::Succeeded);
        QCOMPARE(client_->snapshots().size(), snapshots_before + 1);
    }

    // The laptop sleeps through the hour: the wake finds the pass overdue and starts it at the next
    // look, not an hour of time awake later.
    void a_wake_after_a_long_sleep_starts_the_next_pass()
    {
        const auto offset_seconds = std::make_shared<std::atomic<qint64>>(0);
        test::ScopedClock clock([offset_seconds] { return QDateTime::currentDateTime().addSecs(*offset_seconds); });
        ThreadUnderTest run(false);
        QVERIFY(run.outcomes.wait(CYCLE_TIMEOUT_MS));
        QTest::qWait(int(LOOK.count()) * 3);
        QCOMPARE(run.outcomes.size(), 1);
        *offset_seconds += 10 * 3600;
        QVERIFY(run.outcomes.wait(CYCLE_TIMEOUT_MS));
        QCOMPARE(run.outcomes.at(1).at(0).value<Outcome>(), Outcome::Succeeded);
        QVERIFY(client_->general_log().contains(" INFO The computer slept for about 600 minutes.\n"));
    }

    // A sleep in the middle of an upload is told in the log too, not only one between passes.
    void a_sleep_during_a_backup_is_told()
    {
        const auto offset_seconds = std::make_shared<std::atomic<qint64>>(0);
        test::ScopedClock clock([offset_seconds] { return QDateTime::currentDateTime().addSecs(*offset_seconds); });
        client_->add_file(QStringLiteral("large.bin"), 2 * 1024 * 1024);
        QVERIFY(config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("256")));
        ThreadUnderTest run(true);
        QTRY_VERIFY_WITH_TIMEOUT(run.thread.backup_running(), CYCLE_TIMEOUT_MS);
        *offset_seconds += 3 * 3600;
        QVERIFY(run.outcomes.wait(CYCLE_TIMEOUT_MS));
        const QString log = client_->general_log();
        const qsizetype told = log.indexOf(" INFO The computer slept for about 180 minutes.\n");
        QVERIFY2(told >= 0, qPrintable(log.right(2000)));
        QVERIFY(told < log.indexOf("Backup process finished"));
    }

    void a_wake_is_told_by_the_clocks_data()
    {
        QTest::addColumn<int>("wall_seconds");
        QTest::addColumn<int>("awake_seconds");
        QTest::addColumn<int>("slept_seconds");
        QTest::newRow("awake all along") << 3600 << 3600 << -1;
        QTest::newRow("a minute's drift") << 120 << 60 << -1;
        QTest::newRow("a night asleep") << 10 * 3600 << 60 << 10 * 3600 - 60;
        QTest::newRow("a wall clock set back") << -3600 << 60 << -1;
    }
    void a_wake_is_told_by_the_clocks()
    {
        QFETCH(int, wall_seconds);
        QFETCH(int, awake_seconds);
        QFETCH(int, slept_seconds);
        const QDateTime start = QDateTime::currentDateTime();
        test::ScopedClock clock(start);
        test::ScopedAwakeClock awake;
        WakeDetector detector;
        clock.set(start.addSecs(wall_seconds));
        awake.advance(std::chrono::seconds(awake_seconds));
        const std::optional<std::chrono::seconds> slept = detector.slept();
        QCOMPARE(slept ? int(slept->count()) : -1, slept_seconds);
        QVERIFY2(!detector.slept(), "a wake is told once");
    }

    void the_login_manager_tells_of_a_wake()
    {
        SleepSignal sleep;
        QSignalSpy woke(&sleep, &SleepSignal::woke);
        QVERIFY(peers_.announce_wake());
        QVERIFY(woke.wait(10000));
    }

    // Last: the services do not come back. Nobody to ask means unmetered and on mains, and the
    // settings that would hold a pass back have nothing to act on.
    void without_network_manager_and_upower_backups_run()
    {
        peers_.stop_network_and_power();
        QCOMPARE(read_machine_conditions(), MachineConditions{});
        ThreadUnderTest run(false);
        QVERIFY(run.outcomes.wait(CYCLE_TIMEOUT_MS));
        QCOMPARE(run.outcomes.at(0).at(0).value<Outcome>(), Outcome::Succeeded);
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestLaptopConditions)
#include "tst_laptopconditions.moc"
