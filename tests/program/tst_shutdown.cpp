#include "backup/backupthread.h"
#include "backupfixture.h"
#include "core/status.h"
#include "engine/stoprequest.h"
#include "fakeengine.h"
#include "keyringtestmain.h"
#include "program/shutdown.h"
#include "reportrecorder.h"

#include <QSignalSpy>
#include <QTest>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

using namespace corvantis;
using namespace std::chrono_literals;

// The end of the program is for good, so this suite has one test: a process can stop only once.
class TestShutdown : public QObject {
    Q_OBJECT
private slots:
    void the_program_stops_its_workers_and_their_engine_within_the_deadline()
    {
        test::InitializedClient client;
        QVERIFY2(client.ready(), qPrintable(client.error()));
        test::ReportRecorder reports;
        const test::FakeEngine engine(test::FakeEngine::scripted_backup(
            {R"({"message_type":"status","files_done":1,"bytes_done":1})", "SLEEP 600"}));
        BackupThread backup(true);
        QSignalSpy completed(&backup, &BackupThread::backup_complete);
        backup.start();
        QTRY_VERIFY_WITH_TIMEOUT(backup.backup_running() && engine.last_pid() > 0, 120000);
        const QString selected_during_the_run = get_selected_files();

        // A worker that cannot stop in time, as one inside a service call that has not timed out.
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool released = false;
        std::thread stuck([&] {
            StopRequest stop;
            const ScopedStopRequest scope(stop);
            std::unique_lock lock(mutex);
            inside = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        });
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return inside; });
        }

        const ShutdownOutcome outcome = stop_program_work(5s);
        QCOMPARE(outcome.workers_left, 1);
        QVERIFY(backup.wait(30000));
        QCOMPARE(::kill(static_cast<pid_t>(engine.last_pid()), 0), -1);
        QCOMPARE(completed.size(), 0);
        QCOMPARE(get_selected_files(), selected_during_the_run);
        const QString log = client.general_log();
        QVERIFY(log.contains(" INFO Stopping the program's work.\n"));
        const QString left = "1 worker(s) still running after 5000 ms; the program ends without them.";
        QVERIFY(log.contains(" ERROR " + left + "\n"));
        QVERIFY(reports.reports().contains(left));

        {
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
        stuck.join();
        QCOMPARE(wait_for_workers(QDeadlineTimer(0)), 0);
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
