/*
 * Breaks backups that are already running and checks how the program gets out of it, partly
 * through MainWindow with its "Backup Now" button and partly through a bare BackupPass. Replaced
 * clocks make hours pass at once: one counts the time awake, the other is the wall clock.
 * Processes are found by their command lines and stopped, resumed or killed with signals, and the
 * log, the lock folder and the fake engine's journal tell when a backup has reached the wanted
 * point. The storage server belongs to the suite's service until the final test kills it and
 * starts its own.
 */
#include "backup/backupthread.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/worker.h"
#include "fakeengine.h"
#include "faultmatrix.h"
#include "faultsuite.h"
#include "keyringtestmain.h"
#include "panel/mainwindow.h"
#include "scopedoverrides.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>

using namespace corvantis;
using Outcome = BackupThread::Outcome;

namespace {

const QString IDLE = QStringLiteral("Idle");
// A valid progress line, so that the engine falls silent after real progress and not before its
// first output.
const QString STATUS_LINE
    = QStringLiteral(R"({"message_type":"status","percent_done":0.1,"files_done":1,"bytes_done":10})");

// Emits the button's signal directly, so the window need not be shown. Callers read
// backup_thread() straight afterwards, so the thread has to exist as soon as the signal has been
// handled.
void press_backup_now(MainWindow& window)
{
    emit window.findChild<QPushButton*>(QStringLiteral("backup_now_button"))->pressed();
}

// False for an empty list, since a signal that reached nobody made no fault. kill() stands left of
// the &&, so every process gets the signal even after one has failed: if the first of two is gone,
// the second is still signalled and the result is false.
bool signal_all(const QList<qint64>& pids, int signal)
{
    bool all = !pids.isEmpty();
    for (const qint64 pid : pids)
        all = ::kill(pid_t(pid), signal) == 0 && all;
    return all;
}

}  // namespace

// Faults that strike while a backup runs: a hang that only the no-progress check ends, and a storage
// server that goes away and comes back.
class TestMidRunFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FaultSuite> suite_;
    // The storage server started again on the address of the one a row killed; it serves the
    // service until the suite ends.
    std::unique_ptr<QProcess> storage_again_;

    QString log_tail() const { return test::log_tail(suite_->client()); }
    // The storage directory is part of the fragment, which ties the match to the server of this
    // suite's service.
    QByteArray storage_server() const { return "serve restic " + suite_->service().storage_dir().toUtf8(); }

    // The fault is gone: Backup Now runs a pass with the real engine that succeeds and adds a
    // snapshot.
    void verify_backup_now_succeeds(MainWindow& window)
    {
        const qsizetype before = suite_->client().snapshots().size();
        QVERIFY(!window.backups().backup_running());
        press_backup_now(window);
        // The spy watches the thread that the press has just created, so it cannot be set up any
        // earlier.
        QSignalSpy ended(window.backups().backup_thread(), &BackupThread::pass_ended);
        QVERIFY2(ended.wait(test::PASS_TIMEOUT_MS), qPrintable(log_tail()));
        QCOMPARE(ended.at(0).at(0).value<Outcome>(), Outcome::Succeeded);
        // The pass reports its outcome before the service stops counting the backup as running, so
        // the rest is checked only after both.
        QTRY_VERIFY_WITH_TIMEOUT(!window.backups().backup_running(), test::PASS_TIMEOUT_MS);
        QCOMPARE(suite_->client().snapshots().size(), before + 1);
        QVERIFY2(get_last_backed_up().startsWith("You are backed up as of "), qPrintable(get_last_backed_up()));
        QCOMPARE(get_current_status(), IDLE);
    }

private slots:
    void initTestCase()
    {
        suite_ = std::make_unique<test::FaultSuite>();
        QVERIFY2(suite_->ready(), qPrintable(suite_->error()));
        QVERIFY(suite_->leave_passes_to_the_tests());
    }

    void init() { suite_->begin_test(); }
    void cleanup()
    {
        // A failing QCOMPARE returns from the function at once; the guard makes sure that
        // end_test() runs even then.
        const auto ended = qScopeGuard([this] { suite_->end_test(); });
        QCOMPARE(wait_for_workers(QDeadlineTimer(test::PASS_TIMEOUT_MS)), 0);
        // Objects given to deleteLater() are destroyed here and not in the middle of the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase()
    {
        // The scan needs the suite, and the suite's service may still use the restarted server, so
        // the server goes last. It is null when the last test has not got that far, and reset()
        // then does nothing.
        test::verify_no_secret_leaked(*suite_);
        suite_.reset();
        storage_again_.reset();
    }

    void a_hung_backup_is_restarted_and_the_next_one_succeeds_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("an engine that hangs after its first progress line") << "engine";
        QTest::newRow("a storage server that stops answering mid-upload") << "storage";
    }
    void a_hung_backup_is_restarted_and_the_next_one_succeeds()
    {
        QFETCH(QString, fault);
        const QString large = suite_->client().data_folder() + QStringLiteral("/large.bin");
        std::unique_ptr<test::FakeEngine> engine;
        if (fault == QLatin1String("engine")) {
            // 600 seconds of sleep outlast the 180 of a single wait, so the fake engine does not
            // end by itself while the test waits for the restart.
            engine = std::make_unique<test::FakeEngine>(test::FakeEngine::scripted_backup({STATUS_LINE, "SLEEP 600"}));
        } else {
            suite_->client().add_file(QStringLiteral("large.bin"), 1024 * 1024);
            config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("64"));
        }
        const QString uuid = suite_->service().raw_record(suite_->client().computer_id())->value("uuid").toString();
        const QDir locks(suite_->service().storage_dir() + QLatin1Char('/') + uuid + QStringLiteral("/locks"));
        const qsizetype snapshots_before = suite_->client().snapshots().size();
        const qsizetype log_before = suite_->client().general_log().size();
        test::ScopedAwakeClock awake;
        {
            MainWindow window;
            // Watches the service and not the thread, because the restart puts another thread in
            // the place of the first, whose signals would no longer tell of the new pass.
            QSignalSpy ended(&window.backups(), &BackupService::pass_ended);
            press_backup_now(window);
            QTRY_VERIFY_WITH_TIMEOUT(window.backups().backup_running()
                                         && !test::descendants_with("backup --json").isEmpty(),
                                     test::PASS_TIMEOUT_MS);
            // Process ids and thread are noted before the restart. Afterwards the same search
            // would find the new engine, and the test could not tell whether the hung one was
            // ended.
            const QList<qint64> backup = test::descendants_with("backup --json");
            const BackupThread* hung = window.backups().backup_thread();
            if (engine) {
                // The fake must have been started before it is taken away, or the first pass would
                // run the real engine and nothing would hang.
                QTRY_VERIFY_WITH_TIMEOUT(engine->last_pid() > 0, test::PASS_TIMEOUT_MS);
                // The pass that follows the restart finds the real engine again.
                engine.reset();
            } else {
                // Stopped once the engine has opened the repository and is uploading.
                QTRY_VERIFY_WITH_TIMEOUT(!locks.entryList(QDir::Files).isEmpty(), test::PASS_TIMEOUT_MS);
                // A stopped process keeps its connections open without answering, so the engine
                // waits instead of getting an error, as it would from a killed server.
                QVERIFY(signal_all(test::descendants_with(storage_server()), SIGSTOP));
            }
            // Eight hours and a second awake without a change of the selected-files text, as the
            // backups' tick sees it; a progress line that lands between two ticks starts the wait over.
            bool restart_seen = false;
            // Each poll moves the awake clock on by 28801 seconds until the log tells of the
            // restart. From then on restart_seen keeps the clock still; further jumps would make
            // the new pass look stuck as well and restart it again.
            const auto restarted = [&] {
                if (!restart_seen) {
                    awake.advance(std::chrono::seconds(8 * 3600 + 1));
                    restart_seen = suite_->client().general_log().mid(log_before).contains(" INFO Backup restarted.\n");
                }
                return restart_seen;
            };
            QTRY_VERIFY_WITH_TIMEOUT(restarted(), test::PASS_TIMEOUT_MS);
            // The hung engine is ended and a new pass runs in its place.
            QVERIFY(window.backups().backup_thread() != hung);
            // Signal 0 sends nothing and only asks whether the process exists. A child that has
            // ended still exists until its parent has collected it, so this waits for that too.
            for (const qint64 pid : backup)
                QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, test::PASS_TIMEOUT_MS);
            // The server is resumed only when the hung engine is gone, so that engine cannot
            // finish its upload after all. The new pass needs the server to answer.
            if (fault == QLatin1String("storage"))
                QVERIFY(signal_all(test::descendants_with(storage_server()), SIGCONT));
            QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), test::PASS_TIMEOUT_MS);
            // The first end that the service reports is already a success, so the restarted pass
            // was not announced as a failure. One added snapshot shows that it left none behind
            // either.
            QCOMPARE(ended.at(0).at(0).value<Outcome>(), Outcome::Succeeded);
            QCOMPARE(suite_->client().snapshots().size(), snapshots_before + 1);

            // The result is not checked, because the row with the fake engine never made this
            // file.
            QFile::remove(large);
            config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("0"));
            verify_backup_now_succeeds(window);
        }
    }

    // The lid closes while the engine runs and opens ten hours later: the wall clock has jumped, the
    // time awake has not, so the backup is not taken for stuck, and its pass completes.
    void a_backup_across_a_ten_hour_sleep_is_not_restarted_and_completes()
    {
        // Holds the real engine back before its backup until a file named "release" appears in the
        // fake's folder, so the backup is sure to be running while the clocks are moved.
        const test::FakeEngine engine(test::FakeEngine::real_with_hold("backup", test::FakeEngine::Hold::Before));
        const qsizetype log_before = suite_->client().general_log().size();
        const qsizetype snapshots_before = suite_->client().snapshots().size();
        test::ScopedAwakeClock awake;
        // Starting at 01:00 keeps the jump within one day: ten hours later it is 11:00 on the same
        // date.
        test::ScopedClock clock(QDateTime(QDate::currentDate(), QTime(1, 0)));
        MainWindow window;
        press_backup_now(window);
        QSignalSpy ended(window.backups().backup_thread(), &BackupThread::pass_ended);
        QTRY_VERIFY_WITH_TIMEOUT(window.backups().backup_running()
                                     && test::file_content(engine.folder() + "/journal").contains("backup begins"),
                                 test::PASS_TIMEOUT_MS);
        // One tick before the jump and one after it. Between them the wall clock gains 36000
        // seconds, more than the 28800 of the eight-hour wait, but the awake clock only 60, so a
        // check that used the wall clock would restart the backup here.
        window.update_status();
        clock.set(current_time().addSecs(10 * 3600));
        awake.advance(std::chrono::minutes(1));
        window.update_status();
        QVERIFY(window.backups().backup_running());

        // The file's existence is the signal, so it stays empty.
        QFile release(engine.folder() + "/release");
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.close();
        QVERIFY2(ended.wait(test::PASS_TIMEOUT_MS), qPrintable(log_tail()));
        QCOMPARE(ended.at(0).at(0).value<Outcome>(), Outcome::Succeeded);
        QCOMPARE(suite_->client().snapshots().size(), snapshots_before + 1);
        QVERIFY(!suite_->client().general_log().mid(log_before).contains("Backup restarted."));
    }

    // Last, since the storage server it starts again is the test's, no longer the service's.
    void a_storage_server_gone_mid_backup_and_back_on_its_address_lets_the_pass_succeed()
    {
        const QString large = suite_->client().data_folder() + QStringLiteral("/large.bin");
        suite_->client().add_file(QStringLiteral("large.bin"), 4 * 1024 * 1024);
        config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("64"));
        const QString uuid = suite_->service().raw_record(suite_->client().computer_id())->value("uuid").toString();
        const QDir locks(suite_->service().storage_dir() + QLatin1Char('/') + uuid + QStringLiteral("/locks"));
        const QByteArray server = "serve restic " + suite_->service().storage_dir().toUtf8();
        const qsizetype engine_log_before = test::engine_log().size();
        const qsizetype snapshots_before = suite_->client().snapshots().size();

        test::BackupPass pass;
        QTRY_VERIFY_WITH_TIMEOUT(!test::descendants_with("backup --json").isEmpty()
                                     && !locks.entryList(QDir::Files).isEmpty(),
                                 test::PASS_TIMEOUT_MS);
        const QList<qint64> servers = test::descendants_with(server);
        QCOMPARE(servers.size(), 1);
        // The kernel separates the arguments in cmdline with zero bytes and also ends the last one
        // with such a byte, hence SkipEmptyParts. It has to be read before the kill, as the entry
        // disappears with the process.
        QStringList command
            = QString::fromUtf8(test::file_content(QStringLiteral("/proc/%1/cmdline").arg(servers.first())))
                  .split(QLatin1Char('\0'), Qt::SkipEmptyParts);
        QCOMPARE(::kill(pid_t(servers.first()), SIGKILL), 0);
        // The old server must be gone before another one can take over its address.
        QTRY_VERIFY_WITH_TIMEOUT(test::descendants_with(server).isEmpty(), test::PASS_TIMEOUT_MS);
        // The engine meets the closed address and tries again.
        QTRY_VERIFY_WITH_TIMEOUT(test::engine_log().mid(engine_log_before).contains("connection refused"),
                                 test::PASS_TIMEOUT_MS);
        QVERIFY(!pass.thread.backup_running() || pass.ended.isEmpty());

        storage_again_ = std::make_unique<QProcess>();
        storage_again_->setProcessChannelMode(QProcess::ForwardedChannels);
        // The same command line brings the server back on the same address and folder, where the
        // engine's retries look for it. start() takes the list by reference, so by the time it
        // reads the list takeFirst() has removed the program and only the arguments are left.
        storage_again_->start(command.takeFirst(), command);
        QVERIFY(storage_again_->waitForStarted());
        QVERIFY2(pass.wait_for_end(), qPrintable(log_tail()));
        QCOMPARE(pass.outcomes(), QList<Outcome>{Outcome::Succeeded});
        QCOMPARE(suite_->client().snapshots().size(), snapshots_before + 1);
        QCOMPARE(get_current_status(), IDLE);

        QVERIFY(QFile::remove(large));
        config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("0"));
        // A second pass shows that the restarted server also serves a backup from its beginning.
        // The count is two above the start: one snapshot from the interrupted pass and one from
        // this.
        test::BackupPass next;
        QVERIFY2(next.wait_for_end(), qPrintable(log_tail()));
        QCOMPARE(next.outcomes(), QList<Outcome>{Outcome::Succeeded});
        QCOMPARE(suite_->client().snapshots().size(), snapshots_before + 2);
    }
};

// The last line includes the moc output for the class above, which is defined in this source file.
CORVANTIS_KEYRING_TEST_MAIN(TestMidRunFaults)
#include "tst_enginefaults_midrun.moc"
