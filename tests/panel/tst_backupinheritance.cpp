/*
 * Takes over another computer's backup history through a test service and checks the signals sent
 * and the status files left behind. The flow has two halves: look_up() asks for the computer and
 * reports its name, then inherit() asks for the backups to stop, takes the history and asks for
 * them to start again. Steps turns the signals of one flow into words in one list, so that a test
 * compares their order as a whole. Answers arrive through the event loop, hence the waiting
 * comparisons.
 */
#include "backupfixture.h"
#include "core/config.h"
#include "core/status.h"
#include "core/worker.h"
#include "engine/apirestic.h"
#include "keyringtestmain.h"
#include "panel/backupinheritance.h"
#include "service/api.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvantis;

namespace {

constexpr int SERVICE_TIMEOUT_MS = 60000;
const QString PASSWORD = QStringLiteral("alice-password");
const QString STATUS_BEFORE = QStringLiteral("You are backed up as of 09:00 AM on Dec 15 2026");

// Every signal of one inheritance, in the order it came.
class Steps : public QObject {
public:
    // Make this before look_up() is called, or the first signals are missed. The connections have
    // this object as their context and end with it.
    explicit Steps(BackupInheritance& inheritance)
    {
        connect(&inheritance, &BackupInheritance::busy, this,
                [this](bool running) { seen << (running ? "busy" : "idle"); });
        connect(&inheritance, &BackupInheritance::found, this,
                [this](const QString& name) { seen << "found " + name; });
        connect(&inheritance, &BackupInheritance::lookup_failed, this, [this] { seen << "lookup failed"; });
        connect(&inheritance, &BackupInheritance::backup_stop_needed, this, [this] { seen << "stop"; });
        connect(&inheritance, &BackupInheritance::inherited, this,
                [this](const QString& name) { seen << "inherited " + name; });
        connect(&inheritance, &BackupInheritance::backup_start_needed, this, [this] { seen << "start"; });
        connect(&inheritance, &BackupInheritance::refused, this,
                [this](const QString& name) { seen << "refused " + name; });
    }
    QStringList seen;
};

}  // namespace

class TestBackupInheritance : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
        // Both status texts get known values, so a test can tell a file that was left alone from
        // one that was rewritten.
        save_last_backed_up(STATUS_BEFORE);
        save_selected_files(QStringLiteral("1 files / 1 B"));
    }
    void cleanup()
    {
        // A worker may still be talking to the client's service, so the workers have to end before
        // the client is released.
        QCOMPARE(wait_for_workers(QDeadlineTimer(SERVICE_TIMEOUT_MS)), 0);
        client_.reset();
    }

    void the_history_is_taken_and_the_status_files_say_so_data()
    {
        QTest::addColumn<bool>("backed_up_before");
        QTest::addColumn<QString>("selected_files");
        // The size set below is 9000 bytes, and 9000 / 1024 = 8.789, which shows as 8.79 KB.
        QTest::newRow("the chosen computer has backed up: its totals are shown")
            << true << QStringLiteral("3 files / 8.79 KB");
        QTest::newRow("it never has: the totals stay") << false << QStringLiteral("1 files / 1 B");
    }
    void the_history_is_taken_and_the_status_files_say_so()
    {
        QFETCH(bool, backed_up_before);
        QFETCH(QString, selected_files);
        const auto old_pc = create_new_computer("alice", PASSWORD, "Old PC", "linux").record;
        QVERIFY(old_pc);
        // The service refuses a computer without backup history, so the old computer needs a
        // repository before its history can be taken.
        QVERIFY(init_repo(repository_of(*old_pc)).succeeded());
        QJsonObject totals{{"last_backed_up_num_files", 3}, {"last_backed_up_size", 9000}};
        // The totals are sent in both rows; this one field decides whether they are shown.
        if (backed_up_before)
            totals.insert("last_backed_up_at", "2026-12-01 10:00:00");
        QVERIFY(update_computer(old_pc->id, totals));

        BackupInheritance inheritance("alice", client_->computer_id());
        Steps steps(inheritance);
        inheritance.look_up(old_pc->id);
        QTRY_COMPARE_WITH_TIMEOUT(steps.seen, (QStringList{"busy", "idle", "found Old PC"}), SERVICE_TIMEOUT_MS);
        // Looking up alone must not touch the status text; that is left to inherit().
        QCOMPARE(get_last_backed_up(), STATUS_BEFORE);

        inheritance.inherit();
        // The look-up left 3 entries and inherit() adds 5, which makes 8. mid(3) then compares the
        // second half by itself.
        QTRY_COMPARE_WITH_TIMEOUT(steps.seen.size(), 8, SERVICE_TIMEOUT_MS);
        QCOMPARE(steps.seen.mid(3), (QStringList{"stop", "busy", "idle", "inherited Old PC", "start"}));
        QCOMPARE(get_last_backed_up(),
                 QStringLiteral("Backup history inherited. Creating first backup of this computer."));
        QCOMPARE(get_selected_files(), selected_files);
    }

    void a_failed_step_changes_nothing_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QStringList>("expected");
        // A computer without backup history is refused by the service.
        QTest::newRow("refused") << true << QStringList{"busy", "idle", "found Old PC",  "stop",
                                                        "busy", "idle", "refused Old PC"};
        // An unknown number fails at the look-up already, so found never comes and nothing calls
        // inherit().
        QTest::newRow("no such computer") << false << QStringList{"busy", "idle", "lookup failed"};
    }
    void a_failed_step_changes_nothing()
    {
        QFETCH(bool, known);
        QFETCH(QStringList, expected);
        const auto old_pc = create_new_computer("alice", PASSWORD, "Old PC", "linux").record;
        QVERIFY(old_pc);
        BackupInheritance inheritance("alice", client_->computer_id());
        Steps steps(inheritance);
        // found leads straight into inherit(), so the refused row passes through both halves.
        // Steps was connected earlier and therefore notes found before what inherit() signals.
        connect(&inheritance, &BackupInheritance::found, &inheritance, &BackupInheritance::inherit);
        inheritance.look_up(known ? old_pc->id : 987654);
        QTRY_COMPARE_WITH_TIMEOUT(steps.seen, expected, SERVICE_TIMEOUT_MS);
        // The expected list could still grow. The workers are waited for, pending events are
        // delivered, and the list is compared again to show that nothing follows it.
        QCOMPARE(wait_for_workers(QDeadlineTimer(SERVICE_TIMEOUT_MS)), 0);
        QCoreApplication::processEvents();
        QCOMPARE(steps.seen, expected);
        QCOMPARE(get_last_backed_up(), STATUS_BEFORE);
        QCOMPARE(get_selected_files(), QStringLiteral("1 files / 1 B"));
        inheritance.inherit();
        // After a refusal the found computer can be tried again, and two more entries come before
        // inherit() returns: 7 become 9. After a failed look-up there is nothing to inherit, and
        // the 3 entries stay.
        QCOMPARE(steps.seen.size(), known ? expected.size() + 2 : expected.size());
        QCOMPARE(wait_for_workers(QDeadlineTimer(SERVICE_TIMEOUT_MS)), 0);
    }

    void an_answer_after_the_flow_has_gone_is_dropped()
    {
        const auto old_pc = create_new_computer("alice", PASSWORD, "Old PC", "linux").record;
        QVERIFY(old_pc);
        QVERIFY(client_->service().fault({"GET", "/api/v1/backups/\\d+", 0, 2000, "", 1}));
        bool found = false;
        {
            // The inner scope destroys the flow right after look_up() has started its request.
            BackupInheritance inheritance("alice", client_->computer_id());
            connect(&inheritance, &BackupInheritance::found, this, [&found] { found = true; });
            inheritance.look_up(old_pc->id);
        }
        QCOMPARE(wait_for_workers(QDeadlineTimer(SERVICE_TIMEOUT_MS)), 0);
        // The worker's end is not enough: its answer could still wait as a queued event, so the
        // event loop runs a little before the flag is judged.
        QTest::qWait(100);
        QVERIFY(!found);
    }

private:
    std::unique_ptr<test::InitializedClient> client_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestBackupInheritance)
#include "tst_backupinheritance.moc"
