/*
 * Checks that stopping the program ends the work that can be stopped and reports the work that
 * cannot, within one deadline. A backup whose fake engine sleeps is the first kind, a StuckWorker
 * the second. Both must really be running before stop_program_work is called, and the stuck one
 * has to be released and joined before the test returns.
 */
#include "backup/backupthread.h"
#include "backupfixture.h"
#include "core/status.h"
#include "core/worker.h"
#include "fakeengine.h"
#include "keyringtestmain.h"
#include "program/shutdown.h"
#include "reportrecorder.h"

#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <csignal>
#include <mutex>

using namespace corvantis;
using namespace std::chrono_literals;

namespace {

// A worker that cannot stop in time, as one inside a service call that has not timed out: it
// ends only when released.
class StuckWorker final : public Worker {
public:
    StuckWorker()
        : Worker(QStringLiteral("stuck worker"))
    {
    }
    // The flag is checked under the lock, so a notification sent before this call is not lost.
    void wait_until_inside()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return inside_; });
    }
    // The flag stays set, so the worker also gets through if it begins to wait only afterwards.
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

protected:
    void work() override
    {
        std::unique_lock lock(mutex_);
        inside_ = true;
        changed_.notify_all();
        // Waiting gives up the mutex, so release() can take it. Nothing but released_ ends the
        // wait.
        changed_.wait(lock, [this] { return released_; });
    }

private:
    // Guards both flags below.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool released_ = false;
};

}  // namespace

// The end of the program is for good, so this suite has one test: a process can stop only once.
class TestShutdown : public QObject {
    Q_OBJECT
private slots:
    void the_program_stops_its_workers_and_their_engine_within_the_deadline()
    {
        test::InitializedClient client;
        QVERIFY2(client.ready(), qPrintable(client.error()));
        test::ReportRecorder reports;
        // The engine reports one file and then sleeps 600 seconds, far beyond the 5 second
        // deadline, so the backup can only end in time by being stopped.
        const test::FakeEngine engine(test::FakeEngine::scripted_backup(
            {R"({"message_type":"status","files_done":1,"bytes_done":1})", "SLEEP 600"}));
        BackupThread backup(true);
        QSignalSpy completed(&backup, &BackupThread::backup_complete);
        backup.start();
        // A process id is needed too, or there would be no engine whose end could be checked.
        QTRY_VERIFY_WITH_TIMEOUT(backup.backup_running() && engine.last_pid() > 0, 120000);
        const QString selected_during_the_run = get_selected_files();

        StuckWorker stuck;
        stuck.start();
        // Makes sure the worker is already blocked when the stop comes.
        stuck.wait_until_inside();

        const ShutdownOutcome outcome = stop_program_work(5s);
        QCOMPARE(outcome.workers_left, 1);
        QVERIFY(backup.wait(30000));
        // Signal 0 sends nothing and only asks whether the process exists; -1 means it is gone.
        QCOMPARE(::kill(static_cast<pid_t>(engine.last_pid()), 0), -1);
        // A stopped backup must not be announced as complete, and the file selection must stay as
        // it was.
        QCOMPARE(completed.size(), 0);
        QCOMPARE(get_selected_files(), selected_during_the_run);
        const QString log = client.general_log();
        QVERIFY(log.contains(" INFO Stopping the program's work.\n"));
        // The 5 second deadline appears as 5000 ms, and the log and the report carry the same
        // text.
        const QString left = "1 worker(s) still running after 5000 ms; the program ends without them.";
        QVERIFY(log.contains(" ERROR " + left + "\n"));
        QVERIFY(reports.reports().contains(left));

        // The thread must have ended before stuck is destroyed at the end of the test.
        stuck.release();
        QVERIFY(stuck.wait(30000));
        // An expired deadline leaves no time to wait, so this shows that no worker is left now.
        QCOMPARE(wait_for_workers(QDeadlineTimer(0)), 0);
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
