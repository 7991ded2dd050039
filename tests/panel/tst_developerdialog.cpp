/*
 * Presses the unlock and prune buttons of the developer dialog and checks its title, its boxes,
 * the log and the cache folder. A press changes the title at once, the command goes on after the
 * press has returned, and the dialog is enabled again at the end, which is what the tests wait
 * for. Failures are brought about by stopping the service before the press. The last test holds a
 * prune open with a fake engine and starts a backup pass meanwhile, to show that the two take
 * turns.
 */
#include "backup/backupthread.h"
#include "backupfixture.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/worker.h"
#include "fakeengine.h"
#include "keyringtestmain.h"
#include "panel/developerdialog.h"
#include "scriptedinteraction.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

using namespace corvantis;

namespace {

constexpr int ENGINE_TIMEOUT_MS = 120000;
const QString IDLE_TITLE = QStringLiteral("Developer - Corvantis");

// Comparing this list with the expected one checks the number and the order of the boxes at once.
QStringList titles(const test::ScriptedInteraction& person)
{
    QStringList list;
    for (const MessageBox& box : person.boxes())
        list << box.title;
    return list;
}

}  // namespace

class TestDeveloperDialog : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
    }
    void cleanup()
    {
        // A command's worker has to end before the client it works with is released.
        QCOMPARE(wait_for_workers(QDeadlineTimer(ENGINE_TIMEOUT_MS)), 0);
        client_.reset();
    }

    void unlock_tells_its_success_and_only_logs_a_failure_data()
    {
        QTest::addColumn<bool>("service_up");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("unlocked") << true << QStringList{"Repository Unlocked"};
        QTest::newRow("no record, no engine, no box") << false << QStringList();
    }
    void unlock_tells_its_success_and_only_logs_a_failure()
    {
        QFETCH(bool, service_up);
        QFETCH(QStringList, boxes);
        // The service stops only after init() has made the client ready; without a service the
        // dialog cannot get the record it needs.
        if (!service_up)
            client_->service().stop();
        test::ScriptedInteraction person;
        DeveloperDialog dialog;
        // The signal is emitted by hand and its slots run before the next line, so the busy title
        // and the disabled state are checked without waiting.
        emit dialog.findChild<QPushButton*>("unlock_button")->pressed();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Unlocking. Please Wait..."));
        QVERIFY(!dialog.isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isEnabled(), ENGINE_TIMEOUT_MS);
        QCOMPARE(dialog.windowTitle(), IDLE_TITLE);
        QCOMPARE(titles(person), boxes);
        // This checks both ways: the error line is there after a failure and absent after a
        // success.
        QCOMPARE(client_->general_log().contains(" ERROR Unlock failed.\n"), !service_up);
    }

    void prune_tells_both_outcomes_and_clears_the_cache_after_a_run_data()
    {
        QTest::addColumn<bool>("service_up");
        QTest::addColumn<bool>("cache_present");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("pruned, cache removed")
            << true << true << QStringList{"Pruning Repository", "Repository Pruned"};
        QTest::newRow("pruned, no cache to remove")
            << true << false << QStringList{"Pruning Repository", "Repository Pruned"};
        // The first box comes before the outcome is known, so a failed prune shows two boxes as
        // well.
        QTest::newRow("no record: the cache stays")
            << false << true << QStringList{"Pruning Repository", "Prune Failed"};
    }
    void prune_tells_both_outcomes_and_clears_the_cache_after_a_run()
    {
        QFETCH(bool, service_up);
        QFETCH(bool, cache_present);
        QFETCH(QStringList, boxes);
        if (cache_present) {
            // The cache gets a folder with a file in it, so that its removal has to deal with a
            // tree that is not empty.
            QVERIFY(QDir().mkpath(CACHE_PATH() + "/some-repository"));
            QFile file(CACHE_PATH() + "/some-repository/index");
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            // A cache may be there from the client's set-up, so this row removes it first.
            QDir(CACHE_PATH()).removeRecursively();
        }
        if (!service_up)
            client_->service().stop();
        test::ScriptedInteraction person;
        DeveloperDialog dialog;
        emit dialog.findChild<QPushButton*>("prune_button")->pressed();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pruning. Please Wait..."));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isEnabled(), ENGINE_TIMEOUT_MS);
        QCOMPARE(dialog.windowTitle(), IDLE_TITLE);
        QCOMPARE(titles(person), boxes);
        // The cache may remain only where it was present and the prune failed. For "pruned, cache
        // removed" this is true && false, so the folder must be gone.
        QCOMPARE(QFileInfo::exists(CACHE_PATH()), cache_present && !service_up);
        QCOMPARE(client_->general_log().contains(" ERROR Prune failed.\n"), !service_up);
    }

    // The hourly pass must not run beside a prune: its clean-up would remove the prune's exclusive
    // lock and its forget and backup would run beside it. The prune here waits for the test's word
    // before the real engine prunes, so that a pass comes due while it runs.
    void a_pass_due_during_a_prune_waits_and_runs_after_it()
    {
        const test::FakeEngine engine(test::FakeEngine::real_with_hold("prune", test::FakeEngine::Hold::Before));
        const QString journal = engine.folder() + "/journal";
        test::ScriptedInteraction person;
        DeveloperDialog dialog;
        dialog.show();
        emit dialog.findChild<QPushButton*>("prune_button")->pressed();
        // The pass may start only once the prune is known to run; otherwise it could get ahead,
        // and the order checked below would mean nothing.
        QTRY_VERIFY_WITH_TIMEOUT(read_text_file(journal).contains("prune begins\n"), ENGINE_TIMEOUT_MS);

        // Mid-command the dialog stays, so that no second command can start beside this one.
        dialog.close();
        dialog.reject();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pruning. Please Wait..."));

        BackupThread pass(true);
        QList<BackupThread::Outcome> outcomes;
        // With the test as context the lambda runs in the test's thread, even when the signal
        // comes from another one.
        connect(&pass, &BackupThread::pass_ended, this,
                [&outcomes](BackupThread::Outcome outcome) { outcomes << outcome; });
        pass.start();
        // The second condition ends the wait when the backup starts beside the prune. The check of
        // the journal then fails at once instead of after a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(
            client_->general_log().contains(" INFO The backup pass waits until unlock or prune has ended.\n")
                || read_text_file(journal).contains("backup begins"),
            ENGINE_TIMEOUT_MS);
        // The held prune goes on when this file appears; it may be empty.
        QFile release(engine.folder() + "/release");
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.close();

        QTRY_VERIFY_WITH_TIMEOUT(dialog.isEnabled(), ENGINE_TIMEOUT_MS);
        QCOMPARE(titles(person), (QStringList{"Pruning Repository", "Repository Pruned"}));
        QTRY_COMPARE_WITH_TIMEOUT(outcomes, QList<BackupThread::Outcome>{BackupThread::Outcome::Succeeded},
                                  ENGINE_TIMEOUT_MS);
        // The pass is a local object, so its thread has to end before the function returns.
        QVERIFY(pass.stop_and_wait(std::chrono::milliseconds(ENGINE_TIMEOUT_MS)));
        const QStringList runs = read_text_file(journal).split('\n', Qt::SkipEmptyParts);
        // With "prune begins" at 0, entry 1 must be "prune ends", with nothing of the pass in
        // between. "backup begins" must come later; if it is missing, its index is -1 and the
        // check fails too.
        const qsizetype prune = runs.indexOf("prune begins");
        QCOMPARE(runs.value(prune + 1), QStringLiteral("prune ends"));
        QVERIFY2(runs.indexOf("backup begins") > prune, qPrintable(runs.join(", ")));
        dialog.close();
        QVERIFY(!dialog.isVisible());
    }

private:
    std::unique_ptr<test::InitializedClient> client_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestDeveloperDialog)
#include "tst_developerdialog.moc"
