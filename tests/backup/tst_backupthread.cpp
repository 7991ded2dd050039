/*
 * Runs a real backup thread against a test service, with either the real engine or a scripted one,
 * and checks what it leaves behind: signals, status texts, the log, snapshots, the history and the
 * service's record. Each test first arranges the client's settings, the service or the engine,
 * then starts a thread and waits for a signal or polls for a text, because the pass goes on in
 * parallel with the test. Arrangements have to be in place before the thread is constructed, since
 * the helper starts it at once. Checks that something did not happen mostly come after the thread
 * has been joined or its pass has ended.
 */
#include "backup/backuppause.h"
#include "backup/backupthread.h"
#include "backupfixture.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/keyring.h"
#include "core/paths.h"
#include "core/settinglist.h"
#include "core/status.h"
#include "engine/foldermapstore.h"
#include "fakeengine.h"
#include "history/historydatabase.h"
#include "keyringtestmain.h"
#include "recordedpasses.h"
#include "reportrecorder.h"
#include "scopedoverrides.h"
#include "service/api.h"
#include "service/hostname.h"
#include "testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace corvantis;
using namespace std::chrono_literals;

namespace {

// Upper bound of two minutes for one whole pass. The waits return as soon as their condition
// holds, so a passing test does not spend this time; the default of the QTRY macros, five seconds,
// would be too short for a pass.
constexpr int CYCLE_TIMEOUT_MS = 120000;
const QString IDLE = QStringLiteral("Idle");
// What the last-backed-up text still says as long as no backup has succeeded. Tests of stopped,
// unfinished and failed backups compare against it to show that such a pass does not count as a
// backup.
const QString FIRST_TEXT = QStringLiteral("Creating your first backup. This window can be safely closed.");
const QString MAINTENANCE = QStringLiteral("Your backup is under maintenance - try again later");

// A backup thread under test with a spy on each of its signals; stopped and joined at the end.
struct ThreadUnderTest {
    // The spies are connected before the body starts the thread, so even the earliest signal is
    // recorded. The default pause of one hour between passes keeps a test to a single pass; tests
    // that need a following pass give 20 milliseconds or 2 seconds instead.
    explicit ThreadUnderTest(bool force_run, std::chrono::milliseconds pass_pause = 1h)
        : thread(force_run, pass_pause)
        , completed(&thread, &BackupThread::backup_complete)
        , api_errors(&thread, &BackupThread::api_error)
        , space_limits(&thread, &BackupThread::space_limit)
        , outcomes(&thread, &BackupThread::pass_ended)
    {
        thread.start();
    }
    // A failing QVERIFY returns from the test early, and this still joins the thread then. The
    // body runs before the members are destroyed, so the spies and the thread object are intact
    // while the thread winds down.
    ~ThreadUnderTest() { finish(); }
    // Returns false if the thread has not ended 30 seconds after the request. A test may call it
    // to settle the thread before checking that something is absent; the destructor's second call
    // then finds a finished thread and returns at once.
    bool finish()
    {
        thread.request_stop();
        return thread.wait(30000);
    }

    // Has to stay declared ahead of the spies: members are constructed in declaration order and
    // the spies connect to this object. Destruction goes the other way round, so the spies go
    // first.
    BackupThread thread;
    QSignalSpy completed;
    QSignalSpy api_errors;
    QSignalSpy space_limits;
    QSignalSpy outcomes;

    // Unpacks the outcome from the first argument of each recorded pass_ended signal, in the order
    // of emission. Comparing the whole list shows both the outcome and that it was reported
    // exactly once. Tests that have waited for another signal poll this list, as that signal does
    // not prove that the pass has ended.
    QList<BackupThread::Outcome> outcome_list() const
    {
        QList<BackupThread::Outcome> list;
        for (const QList<QVariant>& arguments : outcomes)
            list << arguments.at(0).value<BackupThread::Outcome>();
        return list;
    }
};

int occurrences(const QString& text, const QString& part)
{
    // QString counts in qsizetype, while the expected values are int, and QCOMPARE wants the same
    // type on both sides.
    return static_cast<int>(text.count(part));
}

bool remove_stored_password()
{
    // Reads the keyring back after a successful removal, so that a test about a missing password
    // does not start with one still readable.
    return remove_password_from_keyring().ok() && !get_password_from_keyring();
}

// Looks for a part of a text, not for an equal text. An empty list gives false, so a negated check
// also holds when nothing at all was reported.
bool any_contains(const QStringList& texts, const QString& part)
{
    for (const QString& text : texts) {
        if (text.contains(part))
            return true;
    }
    return false;
}

// The engine's closing line for scripted backups. Its figures equal those of the real data folder,
// 3 files and 9000 bytes, so scripted and real runs lead to the same "3 files / 8.79 KB".
const QString SUMMARY
    = QStringLiteral(R"({"message_type":"summary","total_files_processed":3,"total_bytes_processed":9000})");

// Joins the tags with commas. A snapshot without tags gives an empty string, which is how the
// expected lists below write an untagged backup.
QString snapshot_tags(const QJsonObject& snapshot)
{
    QStringList tags;
    for (const QJsonValue& tag : snapshot.value("tags").toArray())
        tags.append(tag.toString());
    return tags.join(',');
}

}  // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which frame the tests, and
// the slots ending in _data, which supply the rows for the slot of the same name. Helpers
// therefore belong in the plain private section, where they are not taken for tests.
class TestBackupThread : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and again before each data row, so that settings changed by one row do
    // not reach the next. If a check fails here, Qt Test skips the test function itself.
    void init()
    {
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
    }
    // Runs after the test function has returned, when its local thread has already been joined, so
    // the client is not taken away from under a running pass.
    void cleanup() { client_.reset(); }

    void a_first_backup_reports_progress_and_records_its_totals()
    {
        // The restore dialog's kept folder maps age out with the engine's cache.
        QVERIFY(QDir().mkpath(FOLDER_MAPS_PATH()));
        const QString unused = FOLDER_MAPS_PATH() + "/1-0000aaaa.map";
        const QString recent = FOLDER_MAPS_PATH() + "/1-0000bbbb.map";
        for (const QString& path : {unused, recent}) {
            QFile map(path);
            QVERIFY(map.open(QIODevice::WriteOnly));
            // Only one of the two maps is aged, to 40 days; the other keeps the present time.
            // Together they show that age decides and that the folder is not simply emptied. The
            // file has to be open for its time to be set.
            if (path == unused)
                QVERIFY(
                    map.setFileTime(QDateTime::currentDateTimeUtc().addDays(-40), QFileDevice::FileModificationTime));
        }
        // Not forced: the pass has to come about by itself, without a request to back up now.
        ThreadUnderTest run(false);
        QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
        // Polled, because the old map may still be there when the completion signal arrives. The
        // recent map is checked only after the old one has gone; checked earlier, it could pass
        // merely because no map had been removed yet.
        QTRY_VERIFY(!QFileInfo::exists(unused));
        QVERIFY(QFileInfo::exists(recent));

        // Sizes are shown in units of 1024 bytes: 9000 / 1024 = 8.789, rounded to 8.79. The
        // service's record further down holds the plain 9000.
        QCOMPARE(get_selected_files(), QStringLiteral("3 files / 8.79 KB"));
        QVERIFY2(get_last_backed_up().startsWith("You are backed up as of "), qPrintable(get_last_backed_up()));
        QTRY_VERIFY(!run.thread.backup_running());
        const auto record = client_->service().raw_record(client_->computer_id());
        QVERIFY(record);
        QCOMPARE(record->value("last_backed_up_num_files").toInteger(), 3);
        QCOMPARE(record->value("last_backed_up_size").toInteger(), 9000);
        QCOMPARE(record->value("client_version").toString(), QStringLiteral("1.5.1"));
        QVERIFY(!record->value("last_backed_up_at").toString().isEmpty());
        QTRY_VERIFY(client_->general_log().contains(" INFO Maintenance requested\n"));
        QCOMPARE(get_current_status(), IDLE);
        QVERIFY(client_->general_log().contains(
            " INFO Backup process finished (backup_terminated=False, backup_finished=True).\n"));

        QTRY_COMPARE(run.outcome_list(), QList<BackupThread::Outcome>{BackupThread::Outcome::Succeeded});
        const QJsonArray snapshots = client_->snapshots();
        QCOMPARE(snapshots.size(), 1);
        QCOMPARE(snapshot_tags(snapshots.at(0).toObject()), QStringLiteral("initial"));
        QCOMPARE(read_text_file(INCLUSIONS_FILE_PATH()), client_->data_folder() + "\n");
        // The history holds the pass once, with the engine's figures, in place of the backup's
        // own summary that the clean-up's listing brought (before tagging gave it a new id).
        const QList<PassRecord> passes = test::recorded_passes();
        QCOMPARE(passes.size(), 1);
        QCOMPARE(passes.at(0).outcome, PassRecord::Outcome::BackedUp);
        QVERIFY(!passes.at(0).from_snapshot);
        // The history identifies a backup by the start time in the snapshot's summary. That string
        // stays the same when tagging replaces the snapshot's id, so the key still finds its
        // snapshot.
        QCOMPARE(passes.at(0).backup_key,
                 snapshots.at(0).toObject().value("summary").toObject().value("backup_start").toString());
        QCOMPARE(passes.at(0).files_new, 3);
        // The files' contents alone come to 9000 bytes; the engine also stores data describing
        // files and folders, so the added amount has to be larger.
        QVERIFY(passes.at(0).bytes_added > 9000);
    }

    void a_new_folder_earns_the_paths_change_tag()
    {
        {
            // The block ends with the thread stopped and joined, so the settings are changed only
            // when no pass can be reading them. The stop comes right after the completion signal,
            // so the test also relies on the tag having been set by then.
            ThreadUnderTest first(true);
            QVERIFY(first.completed.wait(CYCLE_TIMEOUT_MS));
        }
        // Removes its folder when it goes out of scope, so it has to stand outside the block of
        // the second pass, which backs the folder up.
        QTemporaryDir more;
        QFile file(more.filePath("new.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("new");
        file.close();
        config().set(key::INCLUSIONS, client_->data_folder() + "," + more.path());
        {
            ThreadUnderTest second(true);
            QVERIFY(second.completed.wait(CYCLE_TIMEOUT_MS));
        }
        const QJsonArray snapshots = client_->snapshots();
        QCOMPARE(snapshots.size(), 2);
        QCOMPARE(snapshot_tags(snapshots.at(0).toObject()), QStringLiteral("initial"));
        QCOMPARE(snapshot_tags(snapshots.at(1).toObject()), QStringLiteral("paths_change"));
    }

    // A backup of the selection whose backups were tagged last needs no snapshot listing; another
    // selection does, and so does going back, and the tags come out as if every pass had listed.
    void only_a_new_selection_needs_the_snapshot_listing()
    {
        // Used here for its journal: the wrapped engine adds a "snapshots begins" line for each
        // listing, which makes the listings countable.
        const test::FakeEngine journaling(test::FakeEngine::real_with_hold("prune", test::FakeEngine::Hold::Before));
        // Reads the journal anew on each call and counts from its beginning, so the numbers add up
        // over the passes.
        const auto listings
            = [&] { return occurrences(read_text_file(journaling.folder() + "/journal"), "snapshots begins"); };
        QTemporaryDir more;
        QVERIFY(test::write_file(more.filePath("new.txt"), "new"));
        // Each row holds a selection and the total of listings expected after its pass. The first
        // pass lists once, the same selection again adds none, the added folder makes it 2, going
        // back makes it 3, and repeating that adds none.
        const QList<std::pair<QStringList, int>> passes{{{client_->data_folder()}, 1},
                                                        {{client_->data_folder()}, 1},
                                                        {{client_->data_folder(), more.path()}, 2},
                                                        {{client_->data_folder()}, 3},
                                                        {{client_->data_folder()}, 3}};
        for (const auto& [inclusions, listed] : passes) {
            config().set(key::INCLUSIONS, join_setting_list(inclusions));
            // Each pass gets a new thread object, so what is remembered about the last tagged
            // selection has to outlive the thread that tagged it.
            ThreadUnderTest run(true);
            QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
            QTRY_COMPARE(run.outcome_list(), QList<BackupThread::Outcome>{BackupThread::Outcome::Succeeded});
            // Compared only after the outcome has arrived, when the pass can add no further
            // listing.
            QCOMPARE(listings(), listed);
        }
        QStringList tags;
        for (const QJsonValue& snapshot : client_->snapshots())
            tags << snapshot_tags(snapshot.toObject());
        // Passes 1 to 5 in order: the first backup is "initial" and the added folder earns
        // "paths_change". Going back to the first selection costs a listing, as counted above, but
        // earns no tag.
        QCOMPARE(tags, (QStringList{"initial", "", "paths_change", "", ""}));

        // A history set aside as unsound is filled again from the next listing, whatever the memo.
        QVERIFY(test::write_file(HISTORY_PATH(), "not a history"));
        // Taken afresh after the test itself has asked for the snapshots, so whatever that call
        // may have added to the journal does not count towards the next pass.
        const int listed = listings();
        {
            ThreadUnderTest run(true);
            QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
            QTRY_COMPARE(run.outcome_list(), QList<BackupThread::Outcome>{BackupThread::Outcome::Succeeded});
        }
        QCOMPARE(listings(), listed + 1);
        // Five passes from the loop and the one just run. The five can only have come back from
        // the snapshot listing, as the history file had been overwritten.
        QCOMPARE(test::recorded_passes().size(), 6);
    }

    // The program ends between a backup of a new selection and its tagging: the next pass, back on
    // the selection tagged before, still lists and tags the backup left untagged.
    void a_backup_left_untagged_is_tagged_by_the_next_pass()
    {
        {
            ThreadUnderTest first(true);
            QVERIFY(first.completed.wait(CYCLE_TIMEOUT_MS));
        }
        QTemporaryDir more;
        QVERIFY(test::write_file(more.filePath("new.txt"), "new"));
        // The new selection is set before the interrupted pass, so it is that pass's backup which
        // deserves the tag.
        config().set(key::INCLUSIONS, join_setting_list({client_->data_folder(), more.path()}));
        {
            // The engine is held before unlock, a clean-up command that follows the backup and
            // precedes the tagging. Declared ahead of the thread, the wrapper outlasts it, and it
            // is gone before the last pass, which therefore is not held.
            const test::FakeEngine held(test::FakeEngine::real_with_hold("unlock", test::FakeEngine::Hold::Before));
            ThreadUnderTest interrupted(true);
            // Once the journal shows unlock beginning, the backup exists and its tag does not:
            // exactly the state to be interrupted. Stopping earlier could leave no backup at all.
            QTRY_VERIFY_WITH_TIMEOUT(read_text_file(held.folder() + "/journal").contains("unlock begins"),
                                     CYCLE_TIMEOUT_MS);
            // Has to be true although an engine command is being held: the stop must not wait for
            // that command to end by itself.
            QVERIFY(interrupted.finish());
        }
        config().set(key::INCLUSIONS, client_->data_folder());
        {
            ThreadUnderTest last(true);
            QVERIFY(last.completed.wait(CYCLE_TIMEOUT_MS));
        }
        QStringList tags;
        for (const QJsonValue& snapshot : client_->snapshots())
            tags << snapshot_tags(snapshot.toObject());
        // The middle backup gets its tag from the third pass, whose own selection is the first one
        // again. The third backup itself stays untagged.
        QCOMPARE(tags, (QStringList{"initial", "paths_change", ""}));
    }

    // The paused row keeps the schedule on "Automatic", so that the pause alone can be what skips
    // the pass. Its log text stops before the end time, which differs from run to run.
    void a_manual_schedule_or_a_pause_skips_every_pass_data()
    {
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<int>("paused_minutes");
        QTest::addColumn<QString>("skipped");
        QTest::newRow("manual") << "Manual" << 0 << " INFO Skipped backup (on 'Manual').\n";
        QTest::newRow("paused") << "Automatic" << 30 << " INFO Skipped backup (paused until ";
    }
    void a_manual_schedule_or_a_pause_skips_every_pass()
    {
        const QString skipped = apply_schedule_or_pause();
        QVERIFY(!skipped.isEmpty());
        ThreadUnderTest run(false, 20ms);
        // Three skips show that a skipped pass does not end the loop: the thread comes round again
        // after each 20 millisecond pause.
        QTRY_VERIFY_WITH_TIMEOUT(occurrences(client_->general_log(), skipped) >= 3, 20000);
        // Joined first, so the absences checked below cannot be overturned by a pass that is still
        // to come.
        QVERIFY(run.finish());
        QVERIFY(!client_->general_log().contains("Inside execute_restic_backup_command"));
        QCOMPARE(get_current_status(), IDLE);
        QCOMPARE(run.completed.size(), 0);
        QCOMPARE(run.outcomes.size(), 0);
    }

    void backup_now_runs_once_on_a_manual_schedule_or_in_a_pause_data()
    {
        // Qt Test looks up rows by the name of the test function, so this test needs a _data slot
        // of its own; it fills it with the same rows.
        a_manual_schedule_or_a_pause_skips_every_pass_data();
    }
    void backup_now_runs_once_on_a_manual_schedule_or_in_a_pause()
    {
        const QString skipped = apply_schedule_or_pause();
        QVERIFY(!skipped.isEmpty());
        // The forced start lifts the schedule or pause for the first pass only. The 20 millisecond
        // pause soon brings the second, which has to log the skip.
        ThreadUnderTest run(true, 20ms);
        QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
        // Seeing the skip proves that a pass after the forced one was turned away. Counting
        // backups before that could give 1 simply because no other pass had been tried.
        QTRY_VERIFY_WITH_TIMEOUT(client_->general_log().contains(skipped), 20000);
        QVERIFY(run.finish());
        QCOMPARE(occurrences(client_->general_log(), "Inside execute_restic_backup_command"), 1);
    }

    void a_pause_that_has_ended_lets_the_passes_run()
    {
        QVERIFY(pause_backups(current_time().addSecs(3600)));
        // The pause lasts 3600 seconds and the clock is moved on by 7200, so it ended an hour ago.
        // The argument is worked out before the override takes effect, and the override is
        // declared ahead of the thread so that it lasts as long as the pass.
        const test::ScopedClock later(current_time().addSecs(2 * 3600));
        // Must not be forced: a forced pass runs even during a pause and would prove nothing here.
        ThreadUnderTest run(false);
        QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
        QVERIFY(!client_->general_log().contains("Skipped backup"));
    }

    void an_exhausted_quota_ends_the_cycle_with_space_limit()
    {
        QVERIFY(client_->service().set_quota("alice", 1));
        ThreadUnderTest run(true);
        // The quota is checked before the engine is started, so this signal takes the place of
        // backup_complete, which must not come at all.
        QVERIFY(run.space_limits.wait(CYCLE_TIMEOUT_MS));
        QTRY_COMPARE(run.outcome_list(), QList<BackupThread::Outcome>{BackupThread::Outcome::QuotaExhausted});
        QVERIFY(run.finish());
        QVERIFY(client_->general_log().contains(" INFO Not enough of space left (quota).\n"));
        QCOMPARE(run.completed.size(), 0);
        QVERIFY(!client_->general_log().contains("Inside execute_restic_backup_command"));
    }

    void a_computer_the_service_lost_is_registered_again()
    {
        // Kept because the pass replaces the id: reading computer_id() again after the pass gives
        // the new one.
        const qint64 old_id = client_->computer_id();
        QVERIFY(client_->service().drop_computer(old_id));
        ThreadUnderTest run(true);
        // On failure the last 3000 characters of the log are printed, enough to see where
        // registration or set-up gave up.
        QVERIFY2(run.completed.wait(CYCLE_TIMEOUT_MS), qPrintable(client_->general_log().right(3000)));
        const qint64 new_id = client_->computer_id();
        QVERIFY(new_id != old_id);
        // The settings are read from disk and not through config(), so an id that was changed in
        // memory but not saved would be caught.
        IniDocument on_disk;
        QVERIFY(on_disk.merge_file(CONFIG_PATH()));
        QCOMPARE(on_disk.get(key::COMPUTER_ID), std::optional<QString>(QString::number(new_id)));
        QCOMPARE(client_->service().raw_record(new_id)->value("last_backed_up_num_files").toInteger(), 3);
    }

    // Not only logged: the status after the pass names the folder and the pass reports it, so
    // that the person hears of it.
    void a_missing_included_folder_is_shown_and_the_rest_backed_up()
    {
        // The comma, space and brackets in the name test the settings list, whose separator is a
        // comma: the path has to come back whole and not as two entries. Neither this folder nor
        // the next one is created.
        const QString removed = client_->data_folder() + "-removed, [old]";
        const QString unplugged = client_->data_folder() + "-unplugged";
        config().set(key::INCLUSIONS, join_setting_list({client_->data_folder(), removed, unplugged}));
        ThreadUnderTest run(true);
        QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
        QVERIFY(client_->general_log().contains(
            " ERROR An included folder or file does not exist and is not backed up: " + removed + "\n"));
        QTRY_COMPARE(run.outcome_list(), QList<BackupThread::Outcome>{BackupThread::Outcome::FoldersMissing});
        // The status joins the missing folders with "; " in the order in which they are included,
        // while the file checked below holds one to a line, with no newline after the last.
        QCOMPARE(get_current_status(), "Not found, so not backed up: " + removed + "; " + unplugged);
        // The rest is backed up and recorded, but that is not a clean success.
        QVERIFY2(get_last_backed_up().startsWith("Backed up as of ")
                     && get_last_backed_up().endsWith(", but some folders were not found"),
                 qPrintable(get_last_backed_up()));
        QCOMPARE(read_text_file(NOT_FOUND_PATH()), removed + "\n" + unplugged);
        QCOMPARE(client_->service().raw_record(client_->computer_id())->value("last_backed_up_num_files").toInteger(),
                 3);

        // With the missing folders taken out of the selection, the next pass has to clear both the
        // qualified last-backed-up text and the stored list.
        config().set(key::INCLUSIONS, join_setting_list({client_->data_folder()}));
        // The earlier thread still exists but has reported its outcome and is in its pause of an
        // hour, so the pass observed from here on is this thread's.
        ThreadUnderTest again(true);
        QTRY_COMPARE_WITH_TIMEOUT(again.outcome_list(), QList<BackupThread::Outcome>{BackupThread::Outcome::Succeeded},
                                  CYCLE_TIMEOUT_MS);
        QVERIFY2(get_last_backed_up().startsWith("You are backed up as of "), qPrintable(get_last_backed_up()));
        QCOMPARE(read_text_file(NOT_FOUND_PATH()), QString());
    }

    void a_lost_computer_that_cannot_be_registered_again_is_an_api_error()
    {
        test::ReportRecorder reports;
        QVERIFY(client_->service().drop_computer(client_->computer_id()));
        // The first request finds the computer gone and this fault makes the attempt to create it
        // again fail with status 500, so the pass is left without a computer to back up for.
        QVERIFY(client_->service().fault({"POST", "/api/v1/backups/create", 500, 0, QString(), 0}));
        // Setting up the client writes to the same log, so the checks for absent lines look only
        // at what was added from here on.
        const qsizetype log_before = client_->general_log().size();
        ThreadUnderTest run(true);
        QVERIFY(run.api_errors.wait(CYCLE_TIMEOUT_MS));
        // Checked without polling: when api_error arrives, backup_complete has to have been
        // emitted already. A listener thus hears of the end of the pass first and of the reason
        // second.
        QCOMPARE(run.completed.size(), 1);
        QCOMPARE(get_current_status(), IDLE);
        const QString log = client_->general_log().mid(log_before);
        QVERIFY(log.contains(" ERROR Backup api error.\n"));
        QVERIFY(!log.contains("Inside create_restic_repo_or_die"));
        QVERIFY(!log.contains("Inside execute_restic_backup_command"));
        QVERIFY(run.finish());
        QVERIFY(reports.reports().contains("Computer is not created: alice/" + machine_host_name()));
    }

    void without_a_stored_password_a_lost_computer_is_not_registered()
    {
        QVERIFY(client_->service().drop_computer(client_->computer_id()));
        // Registering again needs the account's password, so without one the pass has to stop
        // before it asks the service to create anything.
        QVERIFY(remove_stored_password());
        const qsizetype log_before = client_->general_log().size();
        ThreadUnderTest run(true);
        QVERIFY(run.api_errors.wait(CYCLE_TIMEOUT_MS));
        QCOMPARE(get_current_status(), IDLE);
        QVERIFY(client_->general_log().contains(" ERROR The service no longer knows this computer and no account "
                                                "password is stored to register it again (none in the credential "
                                                "store); the user must sign in again.\n"));
        QVERIFY(!client_->general_log().mid(log_before).contains("Inside create new computer"));
        // Asks the service as well as the log. The dropped computer was the only one of the
        // account, so an empty list means that none was registered in its place.
        QCOMPARE(get_computers()->size(), 0);
    }

    void a_thread_replaced_while_creating_the_repository_reports_nothing()
    {
        test::ReportRecorder reports;
        const test::FakeEngine engine(test::FakeEngine::failing_first(1000));
        QVERIFY(client_->service().drop_computer(client_->computer_id()));
        ThreadUnderTest run(true);
        // Attempts are numbered from 0, so this line marks the first failure. The thread is about
        // to sleep before its next attempt, and the stop has to cut that short for the wait below
        // to succeed within 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(client_->general_log().contains(" INFO 0 attempt is failed, going to sleep.\n"),
                                 CYCLE_TIMEOUT_MS);
        run.thread.request_stop();
        QVERIFY(run.thread.wait(30000));
        QVERIFY(client_->general_log().contains(" INFO The set-up was stopped before it ended.\n"));
        // Being stopped is not a failure to create the repository, so it must not be reported as
        // one.
        QVERIFY(!any_contains(reports.reports(), "Repository is not created"));
        QCOMPARE(run.completed.size() + run.api_errors.size(), 0);
    }

    void a_refused_token_is_an_api_error()
    {
        // The path is a pattern, where \d+ matches whatever number the computer has. The record
        // can then not be read, and 401 is treated as a refusal, unlike a computer that is
        // missing.
        QVERIFY(client_->service().fault({"GET", "/api/v1/backups/\\d+", 401, 0, QString(), 0}));
        ThreadUnderTest run(true);
        QVERIFY(run.api_errors.wait(CYCLE_TIMEOUT_MS));
        QCOMPARE(run.completed.size(), 1);
        QCOMPARE(get_current_status(), IDLE);
        QVERIFY(client_->general_log().contains(" ERROR Backup api error.\n"));
    }

    void an_unreachable_service_is_a_connection_error()
    {
        client_->service().stop();
        ThreadUnderTest run(true);
        QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
        // A service that cannot be reached completes the pass without an api_error, which is what
        // sets it apart from a service that answers and refuses.
        QCOMPARE(run.api_errors.size(), 0);
        QCOMPARE(get_current_status(), IDLE);
        QVERIFY(client_->general_log().contains(" ERROR Backup connection error.\n"));
        QTRY_COMPARE(run.outcome_list(), QList<BackupThread::Outcome>{BackupThread::Outcome::ServiceUnreachable});
    }

    // The two rows stand on either side of the limit: maintenance is due once seven whole days
    // have passed, and not yet after six.
    void maintenance_is_requested_when_due_data()
    {
        QTest::addColumn<int>("days_ago");
        QTest::addColumn<bool>("due");
        QTest::newRow("seven days ago") << 7 << true;
        QTest::newRow("six days ago") << 6 << false;
    }
    void maintenance_is_requested_when_due()
    {
        QFETCH(int, days_ago);
        QFETCH(bool, due);
        // Taken before the pass, as the pass itself writes the current date into the setting when
        // maintenance is due.
        const QString today = current_time().date().toString(Qt::ISODate);
        config().set(key::MAINTENANCE_DATE, current_time().date().addDays(-days_ago).toString(Qt::ISODate));
        ThreadUnderTest run(true);
        QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
        QTRY_VERIFY(client_->general_log().contains(due ? " INFO True\n" : " INFO False\n"));
        if (due) {
            QTRY_COMPARE(get_current_status(), MAINTENANCE);
            QVERIFY(client_->general_log().contains(" INFO Maintenance inside IF\n"));
            // Asking for maintenance moves the stored date from seven days ago to today, so the
            // next seven days count from this request.
            QCOMPARE(config().get(key::MAINTENANCE_DATE), today);
            QVERIFY(client_->service().raw_record(client_->computer_id())->value("maintenance").toBool());
        } else {
            // Joined before checking, because a maintenance request could otherwise still be made
            // after the checks had passed.
            QVERIFY(run.finish());
            QVERIFY(!client_->general_log().contains("Maintenance inside IF"));
            QCOMPARE(get_current_status(), IDLE);
        }
    }

    void a_computer_under_maintenance_is_not_backed_up()
    {
        QVERIFY(client_->service().set_maintenance(client_->computer_id(), true));
        ThreadUnderTest run(true);
        // The pass ends early without backup_complete, so there is no signal to wait for and the
        // status text is polled instead.
        QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), MAINTENANCE, CYCLE_TIMEOUT_MS);
        QVERIFY(run.finish());
        QCOMPARE(run.completed.size(), 0);
        // The two log checks show where the pass turned back: it got through pre_backup and did
        // not enter the branch after it.
        QVERIFY(client_->general_log().contains(" INFO After pre_backup\n"));
        QVERIFY(!client_->general_log().contains("inside if"));
    }

    // A backup that takes a while tells how far it is; the share only grows, and the engine, which
    // reads ahead of the upload, tells the whole share while the last data goes up.
    void a_running_backup_tells_how_far_it_is()
    {
        // 2 MiB are 2048 KiB, which at the limit of 256 KiB a second set below take about eight
        // seconds to upload. That leaves time for several progress reports; a full-speed upload
        // could be over before the first.
        client_->add_file("large.bin", 2 * 1024 * 1024);
        config().set(key::MAX_UPLOAD_KIBS, "256");
        ThreadUnderTest run(true);
        // Connected when the thread is already running, so reports from before this point are not
        // recorded. The checks need only three reports and the last one.
        QSignalSpy progressed(&run.thread, &BackupThread::progressed);
        QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
        QList<PassProgress> told;
        for (const QList<QVariant>& arguments : std::as_const(progressed))
            told << arguments.at(0).value<PassProgress>();
        QVERIFY2(told.size() >= 3, qPrintable(QString::number(told.size())));
        double share = 0;
        for (const PassProgress& progress : std::as_const(told)) {
            QVERIFY(progress.running);
            // A report may come without a share. It is passed over and not read as 0, which would
            // look like a step back.
            if (!progress.share_done)
                continue;
            // An equal share is allowed, as two reports may come while no progress is made; only a
            // falling one fails.
            QVERIFY2(*progress.share_done >= share, qPrintable(QString::number(*progress.share_done)));
            share = *progress.share_done;
        }
        QCOMPARE(told.last().share_done, std::optional<double>(1.0));
    }

    void stopping_a_running_backup_still_cleans_up()
    {
        // 4 MiB at 64 KiB a second would take about 64 seconds, so the backup cannot have ended by
        // itself by the time it is stopped.
        client_->add_file("large.bin", 4 * 1024 * 1024);
        config().set(key::MAX_UPLOAD_KIBS, "64");
        ThreadUnderTest run(true);
        QTRY_VERIFY_WITH_TIMEOUT(run.thread.backup_running(), CYCLE_TIMEOUT_MS);
        // Ends the backup but not the thread. Unlike request_stop(), after which no signal
        // follows, the pass goes on to its clean-up, whose forget command is looked for below, and
        // still emits backup_complete.
        run.thread.stop_backup();
        QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));

        QCOMPARE(get_selected_files(), QStringLiteral("0 files / 0 B"));
        QCOMPARE(get_last_backed_up(), FIRST_TEXT);
        QCOMPARE(get_current_status(), IDLE);
        // The thread logs the end before it tells anyone of it.
        QVERIFY(client_->general_log().contains(
            " INFO Backup process finished (backup_terminated=True, backup_finished=False).\n"));
        QVERIFY(client_->general_log().contains("forget --keep-tag initial --keep-tag paths_change --keep-last 10"));
        QVERIFY(!run.thread.backup_running());
        // Asking again when nothing is running has to be harmless: the selected-files text stays
        // as it was and the history keeps its single record.
        run.thread.stop_backup();
        QCOMPARE(get_selected_files(), QStringLiteral("0 files / 0 B"));
        QCOMPARE(test::recorded_passes().size(), 1);
        QCOMPARE(test::recorded_passes().at(0).outcome, PassRecord::Outcome::Stopped);
    }

    // A backup counts as finished only if the summary is the engine's last line. In the first row
    // a status line follows it, so the backup is unfinished; in the second the stray warning comes
    // before it and costs one logged decoding error, not the backup.
    void engine_output_edge_cases_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("undecodable");
        QTest::newRow("summary then another line")
            << QStringList{R"({"message_type":"summary","total_files_processed":3,"total_bytes_processed":9000})",
                           R"({"message_type":"status","percent_done":1})"}
            << false << 0;
        QTest::newRow("a warning that is not JSON")
            << QStringList{"warning: file vanished",
                           R"({"message_type":"summary","total_files_processed":3,"total_bytes_processed":9000})"}
            << true << 1;
    }
    void engine_output_edge_cases()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, finished);
        QFETCH(int, undecodable);
        const test::FakeEngine engine(test::FakeEngine::scripted_backup(lines));
        ThreadUnderTest run(true);
        QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
        QTRY_VERIFY(
            client_->general_log().contains(QStringLiteral("backup_finished=%1).").arg(finished ? "True" : "False")));
        QCOMPARE(occurrences(client_->general_log(), " ERROR Unable to decode json line.\n"), undecodable);
        // Both sides are bool: for the unfinished row the first-backup text must still stand, for
        // the finished row it must have been replaced.
        QCOMPARE(get_last_backed_up() == FIRST_TEXT, !finished);
    }

    // Against a storage that refuses or has gone the engine retries for many minutes; the pass
    // must not wait for it, nor run a clean-up that would fail the same way.
    void a_failing_storage_ends_the_pass_at_once_data()
    {
        QTest::addColumn<QString>("failing_command");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("logged");
        const QString refused
            = QStringLiteral("Stat(<config/>) returned error, retrying after 1.1s: Stat: Access Denied.");
        const QString unreachable = QStringLiteral(
            "Stat(<config/>) returned error, retrying after 1.58s: Head \"http://127.0.0.1:9/b/config\": dial tcp "
            "127.0.0.1:9: connect: connection refused");
        const QString refused_status = QStringLiteral("Backup failed: the storage refused access");
        QTest::newRow("the backup command, refused")
            << "backup" << refused << refused_status
            << "Storage failure during the engine's backup command: the storage denied access to the repository";
        // This row takes about a minute, since an unreachable storage is given up after 60 seconds
        // while a refusal ends the pass without that delay. The two-minute wait below leaves room
        // for it.
        QTest::newRow("the backup command, unreachable")
            << "backup" << unreachable << "Backup failed: the storage could not be reached"
            << "Storage failure during the engine's backup command: the storage could not be reached for 60 seconds";
        // Here the backup command succeeds and delivers its summary, and the first clean-up
        // command fails. The pass still has to count as failed and leave the last-backed-up text
        // unchanged.
        QTest::newRow("the clean-up, refused")
            << "unlock" << refused << refused_status
            << "Storage failure during the engine's unlock command: the storage denied access to the repository";
    }
    void a_failing_storage_ends_the_pass_at_once()
    {
        QFETCH(QString, failing_command);
        QFETCH(QString, line);
        QFETCH(QString, status);
        QFETCH(QString, logged);
        test::ReportRecorder reports;
        // A shell script stands in for the engine. It journals the name of each command; the
        // failing one records its process id and then repeats its error line each second without
        // ever ending, so only the thread can end it. The inserted texts stand in single quotes
        // and so must not contain one.
        const test::FakeEngine engine(QStringLiteral("echo \"$1\" >> \"$here/journal\"\n"
                                                     "if [ \"$1\" = '%1' ]; then\n"
                                                     "  echo $$ > \"$here/engine-pid\"\n"
                                                     "  while :; do printf '%s\\n' '%2' >&2; /bin/sleep 1; done\n"
                                                     "fi\n"
                                                     "case \"$1\" in\n"
                                                     "  backup) printf '%s\\n' '%3' ;;\n"
                                                     "  snapshots) echo '[]' ;;\n"
                                                     "esac\n")
                                          .arg(failing_command, line, SUMMARY));
        // The pause of two seconds is long enough to look at the state after the first pass, and
        // short enough for the second pass to be awaited further down.
        ThreadUnderTest run(false, 2s);
        QTRY_VERIFY_WITH_TIMEOUT(!run.outcomes.isEmpty(), CYCLE_TIMEOUT_MS);
        // Read as soon as the first outcome is in, before the next pass starts to add its own
        // commands to the same journal.
        const QStringList journal = read_text_file(engine.folder() + "/journal").split('\n');
        QCOMPARE(get_current_status(), status);
        QCOMPARE(run.outcome_list(), QList<BackupThread::Outcome>{BackupThread::Outcome::Failed});
        QCOMPARE(run.completed.size(), 1);
        QVERIFY(!run.thread.backup_running());
        QVERIFY2(client_->general_log().contains(" ERROR " + logged + "\n"), qPrintable(client_->general_log()));
        // Signal 0 is not delivered; it only asks whether the process exists. A result of -1 shows
        // that the engine was ended and also reaped, as an unreaped child would still be found.
        QCOMPARE(::kill(static_cast<pid_t>(engine.last_pid()), 0), -1);
        QCOMPARE(get_last_backed_up(), FIRST_TEXT);
        // Nothing after the failed command: the next pass begins again with the backup.
        for (const QString& clean_up : QStringList{"unlock", "snapshots", "tag", "forget", "cache"}) {
            if (clean_up != failing_command)
                QVERIFY2(!journal.contains(clean_up), qPrintable(journal.join(", ")));
        }
        QVERIFY(!client_->general_log().contains("Backup process finished"));
        // This line is logged once in each pass, so a second one proves that the thread lived on
        // and began again.
        QTRY_VERIFY_WITH_TIMEOUT(occurrences(client_->general_log(), "Inclusion and exclusion files written.") >= 2,
                                 CYCLE_TIMEOUT_MS);
        QVERIFY(run.finish());
        QCOMPARE(run.api_errors.size() + run.space_limits.size(), 0);
        QVERIFY2(any_contains(reports.reports(), logged), qPrintable(reports.reports().join('\n')));
        // The history says why in the same fixed words, never the engine's.
        const PassRecord failed = test::recorded_passes().value(0);
        QCOMPARE(failed.outcome, PassRecord::Outcome::Failed);
        // Only the first letter is lowered: "Storage failure during..." is stored as "storage
        // failure during...", and the rest is compared unchanged.
        QCOMPARE(failed.reason, logged.toLower().left(1) + logged.mid(1));
    }

    void a_status_line_names_the_current_file()
    {
        // The first sleep puts the status line more than a second after the start, as progress is
        // written at most once a second. The last one keeps the engine running, so the text is not
        // replaced by the end of the pass while the test polls for it.
        const test::FakeEngine engine(test::FakeEngine::scripted_backup(
            {"SLEEP 1.5", R"({"message_type":"status","percent_done":0.5,"current_files":["/data/100%.txt"]})",
             "SLEEP 30"}));
        ThreadUnderTest run(true);
        // The folder is dropped from the path and the percent sign is doubled, so "/data/100%.txt"
        // has to appear as "100%%.txt".
        QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), QStringLiteral("Processing 100%%.txt"), CYCLE_TIMEOUT_MS);
        QCOMPARE(get_selected_files(), QStringLiteral("0 files / 0 B"));
    }

    // Rows with a malformed progress line go on sleeping for 30 seconds, so the error strikes
    // while the engine is still running and the thread has to end it. Rows using the good summary
    // put the error elsewhere in the pass: in the snapshot list, the maintenance date or the quota
    // check.
    void an_unexpected_error_ends_only_the_cycle_data()
    {
        QTest::addColumn<QStringList>("backup_lines");
        QTest::addColumn<QString>("snapshots_output");
        QTest::addColumn<QString>("maintenance_date");
        QTest::addColumn<bool>("quota_unusable");
        QTest::addColumn<QString>("error");
        QTest::newRow("progress counts that are not numbers")
            << QStringList{R"({"message_type":"status","files_done":"x","bytes_done":"y"})", "SLEEP 30"} << "[]"
            << QString() << false << "MalformedProgress the engine's \"files_done\" is not a whole number";
        QTest::newRow("an empty file list")
            << QStringList{R"({"message_type":"status","current_files":[]})", "SLEEP 30"} << "[]" << QString() << false
            << "MalformedProgress the engine's \"current_files\" is empty";
        QTest::newRow("a summary without its totals")
            << QStringList{R"({"message_type":"summary"})", "SLEEP 30"} << "[]" << QString() << false
            << "MalformedProgress the engine's \"total_files_processed\" is not a whole number";
        QTest::newRow("a snapshot list that is not JSON")
            << QStringList{SUMMARY} << "Fatal: repository is locked" << QString() << false
            << "MalformedSnapshotList the engine's snapshot list is not a JSON array";
        QTest::newRow("a maintenance date that is not a date")
            << QStringList{SUMMARY} << "[]"
            << "someday" << false << "MalformedSetting maintenance date is not a date";
        QTest::newRow("a quota answer that is not JSON") << QStringList{SUMMARY} << "[]" << QString() << true
                                                         << "SpaceUsageUnavailable the storage quota could not be read";
    }
    void an_unexpected_error_ends_only_the_cycle()
    {
        QFETCH(QStringList, backup_lines);
        QFETCH(QString, snapshots_output);
        QFETCH(QString, maintenance_date);
        QFETCH(bool, quota_unusable);
        QFETCH(QString, error);
        test::ReportRecorder reports;
        const test::FakeEngine engine(test::FakeEngine::scripted_backup(backup_lines, snapshots_output));
        if (!maintenance_date.isEmpty())
            config().set(key::MAINTENANCE_DATE, maintenance_date);
        if (quota_unusable)
            QVERIFY(client_->service().fault({"GET", "/api/v1/user/space-usage", 0, 0, "malformed", 0}));
        ThreadUnderTest run(false, 2s);
        QTRY_VERIFY_WITH_TIMEOUT(client_->general_log().contains(" ERROR " + error), CYCLE_TIMEOUT_MS);
        // These are polled one by one, because the error is logged before the pass has finished
        // putting its state in order.
        QTRY_VERIFY(!run.thread.backup_running());
        QTRY_COMPARE(get_current_status(), IDLE);
        QTRY_VERIFY(!run.completed.isEmpty());
        QTRY_VERIFY(!run.outcomes.isEmpty());
        // Only the maintenance date comes after a backup that has already succeeded.
        QCOMPARE(run.outcome_list().first(),
                 error.startsWith("MalformedSetting") ? BackupThread::Outcome::Succeeded
                                                      : BackupThread::Outcome::Failed);
        // Without a recorded process id there is nothing to look for, as when the quota check
        // fails before the engine's backup. The guard also matters because kill() with 0 addresses
        // the test's own process group and would succeed.
        if (engine.last_pid() > 0)
            QCOMPARE(::kill(static_cast<pid_t>(engine.last_pid()), 0), -1);
        // The next pass comes as usual.
        QTRY_VERIFY_WITH_TIMEOUT(occurrences(client_->general_log(), "Inclusion and exclusion files written.") >= 2,
                                 CYCLE_TIMEOUT_MS);
        QVERIFY(run.finish());
        QVERIFY(any_contains(reports.reports(), error));
        QCOMPARE(run.api_errors.size() + run.space_limits.size(), 0);
    }

    void progress_is_written_at_most_once_a_second_and_the_summary_always()
    {
        // The copies lie beside the data folder, not inside it, so they do not become part of what
        // is backed up.
        const QString captured_status = client_->data_folder() + "-status";
        const QString captured_selected = client_->data_folder() + "-selected";
        // The first status comes after 1.5 seconds and is written; await_line holds the script
        // until it has been. The second follows at once, within the same second, and is dropped.
        // The summary follows just as closely but has to be written, and the script copies both
        // files only then, while the engine still runs.
        const test::FakeEngine engine(test::FakeEngine::scripted_backup(
            {"SLEEP 1.5",
             R"({"message_type":"status","files_done":1,"bytes_done":1000,"current_files":["/d/first.txt"]})",
             test::FakeEngine::await_line(CURRENT_STATUS_PATH(), "Processing first.txt"),
             R"({"message_type":"status","files_done":2,"bytes_done":4000,"current_files":["/d/second.txt"]})", SUMMARY,
             test::FakeEngine::await_line(SELECTED_FILES_PATH(), "3 files / 8.79 KB"),
             test::FakeEngine::copy_line(CURRENT_STATUS_PATH(), captured_status),
             test::FakeEngine::copy_line(SELECTED_FILES_PATH(), captured_selected)}));
        ThreadUnderTest run(true);
        QVERIFY(run.completed.wait(CYCLE_TIMEOUT_MS));
        // As the files stood after the summary, before the run's end wrote "Idle".
        QCOMPARE(read_text_file(captured_status), QStringLiteral("Processing first.txt"));
        QCOMPARE(read_text_file(captured_selected), QStringLiteral("3 files / 8.79 KB"));
    }

    void a_cancelled_thread_does_nothing_more_during_a_service_call()
    {
        QVERIFY(client_->service().fault({"GET", "/api/v1/backups/\\d+", 0, 3000, QString(), 0}));
        ThreadUnderTest run(true);
        // This text marks the stretch in which the pass is talking to the service. The fault
        // stalls the answer, so the stop below arrives while that call is still open.
        QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), QStringLiteral("Preparing for backup"), CYCLE_TIMEOUT_MS);
        run.thread.request_stop();
        QVERIFY(run.thread.wait(30000));
        // The text stays as it was: a cancelled thread does not even put "Idle" back, nor does it
        // emit any of the signals that would end a pass.
        QCOMPARE(get_current_status(), QStringLiteral("Preparing for backup"));
        QVERIFY(!client_->general_log().contains("Inside execute_restic_backup_command"));
        QCOMPARE(run.completed.size() + run.api_errors.size() + run.space_limits.size(), 0);
    }

    void a_cancelled_thread_ends_its_engine_child()
    {
        // The engine would sleep for 60 seconds and the wait for the thread is limited to 30, so
        // the test passes only if the thread ends its child and does not wait for it.
        const test::FakeEngine engine(test::FakeEngine::scripted_backup(
            {R"({"message_type":"status","files_done":1,"bytes_done":1})", "SLEEP 60"}));
        ThreadUnderTest run(true);
        // Both conditions are needed: the flag says that the backup is under way, and the process
        // id has to be recorded for the check after the stop.
        QTRY_VERIFY_WITH_TIMEOUT(run.thread.backup_running() && engine.last_pid() > 0, CYCLE_TIMEOUT_MS);
        // Kept from just before the stop, since the cancelled thread must leave both texts exactly
        // as they were.
        const QString status_before = get_current_status();
        const QString selected_before = get_selected_files();
        run.thread.request_stop();
        QVERIFY(run.thread.wait(30000));
        QCOMPARE(::kill(static_cast<pid_t>(engine.last_pid()), 0), -1);
        QCOMPARE(get_current_status(), status_before);
        QCOMPARE(get_selected_files(), selected_before);
        QCOMPARE(run.completed.size(), 0);
    }

    void destroying_a_thread_ends_the_engine_command_it_waits_for()
    {
        // Only the forget run records its process id, and it would run for ten minutes.
        const test::FakeEngine engine("case \"$1\" in\n"
                                      "  backup) printf '%s\\n' '"
                                      + SUMMARY
                                      + "' ;;\n"
                                        "  snapshots) echo '[]' ;;\n"
                                        "  forget) echo $$ > \"$here/engine-pid\"; exec /bin/sleep 600 ;;\n"
                                        "esac\n");
        // Held directly and not through the helper, which would request a stop and wait first.
        // Here the thread's own destructor has to do both.
        auto thread = std::make_unique<BackupThread>(true);
        QSignalSpy completed(thread.get(), &BackupThread::backup_complete);
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(engine.last_pid() > 0, CYCLE_TIMEOUT_MS);
        // Returns only after the running command has been ended, long before its ten minutes are
        // up. The status checked below still names the clean-up, since the cancelled pass writes
        // nothing more.
        thread.reset();
        QCOMPARE(::kill(static_cast<pid_t>(engine.last_pid()), 0), -1);
        QCOMPARE(completed.size(), 0);
        QCOMPARE(get_current_status(), QStringLiteral("Cleaning snapshots"));
    }

private:
    // Sets the row's schedule and pause; the log text of a skipped pass, or nothing when the pause
    // could not be stored.
    QString apply_schedule_or_pause()
    {
        // QFETCH reads from the row being run, so it also works in a helper, provided that the
        // calling test's rows define these three columns.
        QFETCH(QString, schedule);
        QFETCH(int, paused_minutes);
        QFETCH(QString, skipped);
        config().set(key::BACKUP_SCHEDULE, schedule);
        // The row gives minutes: 30 becomes 1800 seconds from now, and 0 stores no pause. A
        // failure is passed on as an empty string for the caller to check, as QVERIFY returns
        // without a value and cannot be used in a function that returns one.
        if (paused_minutes > 0 && !pause_backups(current_time().addSecs(paused_minutes * 60)))
            return QString();
        return skipped;
    }

    // Created anew by init() and released by cleanup(), so tests may stop its service, drop its
    // computer or change its settings without undoing that.
    std::unique_ptr<test::InitializedClient> client_;
};

// Supplies the program's main function. The moc file is included below it because a class with
// Q_OBJECT defined in a source file needs its generated code in that same file.
CORVANTIS_KEYRING_TEST_MAIN(TestBackupThread)
#include "tst_backupthread.moc"
