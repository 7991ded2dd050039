/*
 * Puts broken backup engines in the place of the real one and checks that the damage stays within
 * the pass or listing that meets it. A test marks how far the general log has grown, installs a
 * FakeEngine or kills the real engine inside a block, runs a BackupPass or the two restore threads
 * there, and reads the log from the mark afterwards. Leaving the block brings the real engine
 * back, and a run with it then has to succeed. The tests share one FaultSuite, so a test that
 * changes the upload cap or the data folder has to undo that.
 */
#include "backup/backupthread.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/status.h"
#include "engine/foldermapstore.h"
#include "fakeengine.h"
#include "faultmatrix.h"
#include "faultsuite.h"
#include "keyringtestmain.h"
#include "restore/snapshotsthread.h"
#include "restore/snapshotthread.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <memory>

using namespace corvantis;
using Outcome = BackupThread::Outcome;

namespace {

const QString PASSWORD = QStringLiteral("alice-password");
const QString REAL_ENGINE = QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/bin/corvantis.exe");
const QString IDLE = QStringLiteral("Idle");
// The leading space and the line end are part of the text, so that counting it in the log counts
// whole messages, one for each line the parser gave up on.
const QString UNDECODABLE = QStringLiteral(" ERROR Unable to decode json line.\n");
// More than every line a pass or a listing writes, far less than the engine's output in the rows.
constexpr qsizetype LOG_GROWTH_LIMIT = 1024 * 1024;
constexpr int LISTING_TIMEOUT_MS = 120000;

enum class Engine { Script, Missing, NotExecutable };

// The fake stands in for the engine as long as the returned object lives, so the caller's scope
// decides when the real engine is back. The script matters for Engine::Script alone; the rows of
// the two other kinds pass an empty one.
std::unique_ptr<test::FakeEngine> make_engine(Engine kind, const QString& script)
{
    if (kind == Engine::Missing)
        return std::make_unique<test::FakeEngine>(test::FakeEngine::Broken::Missing);
    if (kind == Engine::NotExecutable)
        return std::make_unique<test::FakeEngine>(test::FakeEngine::Broken::NotExecutable);
    return std::make_unique<test::FakeEngine>(script);
}

// An engine whose backup does what `backup` says and which hands every other command to the real
// engine, so that the rest of the pass meets the real repository.
QString backup_fault(const QString& backup)
{
    // The command has to be the engine's first argument, since the script looks at "$1" alone.
    // exec replaces the shell, so the real engine's exit status and output reach the caller
    // unchanged.
    return QStringLiteral("if [ \"$1\" != backup ]; then exec '") + REAL_ENGINE + QStringLiteral("' \"$@\"; fi\n")
        + backup;
}

// 50 MiB of "x" without a line end, after the start of a JSON line.
QString huge_line_after(const QString& start)
{
    // The start is itself the format of the shell's printf inside single quotes, so it must hold
    // neither a quote nor a percent sign. 52428800 is 50 * 1024 * 1024.
    return QStringLiteral("printf '%1'\n/usr/bin/head -c 52428800 /dev/zero | /usr/bin/tr '\\0' x\n").arg(start);
}

// The shell's printf turns the octal escapes into raw bytes. This gives three lines, none of them
// valid JSON: text with control characters and a carriage return, an object cut off after its
// first key, and bytes that are not UTF-8. The backup row therefore expects a count of 3.
const QString GARBAGE
    = QStringLiteral("printf 'Fatal: \\001\\002 garbage\\r\\n{\"message_type\":\\n\\377\\376\\001 \\n'\n");
const QString SUMMARY
    = QStringLiteral(R"({"message_type":"summary","total_files_processed":3,"total_bytes_processed":9000})");

// The error lines of a log, which a failure shows instead of the whole log.
QString errors_in(const QString& log)
{
    // Each line is cut to 300 characters, so that an engine line quoted in the log cannot flood
    // the failure message.
    QStringList errors;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral(" ERROR ")))
            errors << line.left(300);
    }
    return errors.join(QLatin1Char('\n'));
}

// False for an empty list, so a row that expects a crash report also fails when none was written.
bool any_contains(const QStringList& texts, const QString& fragment)
{
    for (const QString& text : texts) {
        if (text.contains(fragment))
            return true;
    }
    return false;
}

}  // namespace

// QtTest runs init() and cleanup() around every data row, not just around every test function,
// while suite_ lives from initTestCase() to cleanupTestCase().
class TestEngineFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FaultSuite> suite_;

    QString log_tail() const { return test::log_tail(suite_->client()); }

private slots:
    void initTestCase()
    {
        // The first pass proves the set-up before any fault is made, and leaves a snapshot for the
        // restore test, which takes the last one of the list and would have nothing to load
        // otherwise.
        suite_ = std::make_unique<test::FaultSuite>();
        QVERIFY2(suite_->ready(), qPrintable(suite_->error()));
        test::verify_next_pass_succeeds(suite_->client());
    }

    void init()
    {
        suite_->begin_test();
        // A backup once loaded is kept and loads again without the engine; each test meets the engine.
        remove_folder_maps(std::nullopt);
    }
    void cleanup() { suite_->end_test(); }

    void cleanupTestCase()
    {
        // The scan reads the suite's watch, so it has to come before the suite is destroyed.
        test::verify_no_secret_leaked(*suite_);
        suite_.reset();
    }

    // Every text in "logged" must appear in the log, while "undecodable" is an exact count. An
    // empty "report" means that the row allows no new crash report at all.
    void a_broken_engine_fails_only_its_pass_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("script");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<int>("undecodable");
        QTest::addColumn<QString>("report");
        // The first text stops at the bracket, so the reason that follows is not compared and both
        // rows can share the list. With no process there is no exit code, hence the status -1.
        const QStringList not_started{" ERROR The backup engine could not be started (",
                                      " ERROR MalformedSnapshotList the engine's snapshot list is not a JSON array "
                                      "(exit status -1)\n"};
        QTest::newRow("missing") << int(Engine::Missing) << QString() << Outcome::Failed << not_started << 0
                                 << "MalformedSnapshotList";
        QTest::newRow("not executable") << int(Engine::NotExecutable) << QString() << Outcome::Failed << not_started
                                        << 0 << "MalformedSnapshotList";
        QTest::newRow("garbage, then a failure")
            << int(Engine::Script) << backup_fault(GARBAGE + "exit 1\n") << Outcome::Failed
            << QStringList{"backup_finished=False"} << 3 << QString();
        // The script prints no summary and has no failing exit of its own, yet the pass must count
        // as failed. The endless line counts as one undecodable line, however long it is.
        QTest::newRow("a 50 MB line without a line end")
            << int(Engine::Script)
            << backup_fault(huge_line_after("{\"message_type\":\"status\",\"current_files\":[\"/")) << Outcome::Failed
            << QStringList{"backup_finished=False"} << 1 << QString();
        // One bad progress line must not cost the backup its result: the line is counted as
        // undecodable, and the summary after it still makes the pass succeed.
        QTest::newRow("invalid UTF-8 in a progress line, then the summary")
            << int(Engine::Script)
            << backup_fault(
                   QStringLiteral(
                       "printf '{\"message_type\":\"status\",\"files_done\":1,\"bytes_done\":9,\"current_files\":"
                       "[\"/d/\\377\\376.txt\"]}\\n'\necho '%1'\n")
                       .arg(SUMMARY))
            << Outcome::Succeeded << QStringList{"backup_finished=True"} << 1 << QString();
    }
    void a_broken_engine_fails_only_its_pass()
    {
        QFETCH(int, engine);
        QFETCH(QString, script);
        QFETCH(Outcome, outcome);
        QFETCH(QStringList, logged);
        QFETCH(int, undecodable);
        QFETCH(QString, report);
        // These three values mark the state before the fault. The log and the reports are shared
        // by the whole suite, so only what lies behind the marks belongs to this row.
        const QString last_backed_up = get_last_backed_up();
        const qsizetype log_before = suite_->client().general_log().size();
        const qsizetype reports_before = suite_->watch().reports().size();
        {
            // The fake is declared before the pass, so it is destroyed after it: the thread is
            // cancelled and joined while the broken engine is still in place, and cannot pick up
            // the real one on its way out.
            const std::unique_ptr<test::FakeEngine> fake = make_engine(Engine(engine), script);
            test::BackupPass pass;
            QVERIFY2(pass.wait_for_end(), qPrintable(log_tail()));
            QCOMPARE(pass.outcomes(), QList<Outcome>{outcome});
            // A failed pass must show its notice, and a successful one none, which notice_titles
            // writes as "-".
            QCOMPARE(test::notice_titles(pass.outcomes()),
                     QStringList{outcome == Outcome::Failed ? QStringLiteral("Backup failed") : QStringLiteral("-")});
            QTRY_COMPARE(pass.completed.size(), 1);
            QCOMPARE(pass.api_errors.size() + pass.space_limits.size(), 0);
            QCOMPARE(get_current_status(), IDLE);
            // The thread goes on to its next pass.
            QVERIFY(pass.thread.isRunning());
            // Compared for failures only, since a pass that succeeds may renew this text.
            if (outcome == Outcome::Failed)
                QCOMPARE(get_last_backed_up(), last_backed_up);
        }
        // Read after the block, when the thread has been joined and can write no more lines.
        const QString log = suite_->client().general_log().mid(log_before);
        for (const QString& line : logged)
            QVERIFY2(log.contains(line), qPrintable(line + "\n-- not among --\n" + errors_in(log)));
        QCOMPARE(int(log.count(UNDECODABLE)), undecodable);
        // Catches engine output copied into the log: the 50 MiB line would exceed the limit of 1
        // MiB fifty times over.
        QVERIFY2(log.size() < LOG_GROWTH_LIMIT, qPrintable(QString::number(log.size())));
        const QStringList reports = suite_->watch().reports().mid(reports_before);
        if (report.isEmpty())
            QCOMPARE(reports, QStringList());
        else
            QVERIFY2(any_contains(reports, report), qPrintable(reports.join('\n')));

        test::verify_next_pass_succeeds(suite_->client());
    }

    // Unlike the rows above, this uses the real engine and ends it from outside, so that a real
    // lock and a partly uploaded file are left in the repository for the next pass to cope with.
    void an_engine_killed_mid_backup_fails_only_its_pass()
    {
        const QString last_backed_up = get_last_backed_up();
        const QString large = suite_->client().data_folder() + QStringLiteral("/large.bin");
        // The file and the low cap keep the upload going long enough for the test to find the
        // process and its lock before the backup is done.
        suite_->client().add_file(QStringLiteral("large.bin"), 4 * 1024 * 1024);
        config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("64"));
        // The repository lies in a folder of the storage directory named by the record's uuid. A
        // file in its locks folder shows that the engine has got as far as opening the repository.
        const QString uuid = suite_->service().raw_record(suite_->client().computer_id())->value("uuid").toString();
        const QDir locks(suite_->service().storage_dir() + QLatin1Char('/') + uuid + QStringLiteral("/locks"));
        const qsizetype log_before = suite_->client().general_log().size();
        {
            test::BackupPass pass;
            // Killed while it holds its lock in the repository and uploads.
            QTRY_VERIFY_WITH_TIMEOUT(!test::descendants_with("backup --json").isEmpty()
                                         && !locks.entryList(QDir::Files).isEmpty(),
                                     test::PASS_TIMEOUT_MS);
            for (const qint64 pid : test::descendants_with("backup --json"))
                QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
            QVERIFY2(pass.wait_for_end(), qPrintable(log_tail()));
            QCOMPARE(pass.outcomes(), QList<Outcome>{Outcome::Failed});
            QCOMPARE(test::notice_titles(pass.outcomes()), QStringList{"Backup failed"});
            QCOMPARE(pass.completed.size(), 1);
            QCOMPARE(get_current_status(), IDLE);
            QCOMPARE(get_last_backed_up(), last_backed_up);
        }
        // backup_terminated stays False although the engine was killed, because the program did
        // not end it itself.
        QVERIFY(suite_->client()
                    .general_log()
                    .mid(log_before)
                    .contains(" INFO Backup process finished (backup_terminated=False, backup_finished=False).\n"));
        // Without the large file and with the cap back at 0, the next pass is not slowed down.
        QVERIFY(QFile::remove(large));
        config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("0"));
        test::verify_next_pass_succeeds(suite_->client());
    }

    void a_broken_engine_fails_the_restore_listing_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("script");
        QTest::newRow("missing") << int(Engine::Missing) << QString();
        QTest::newRow("not executable") << int(Engine::NotExecutable) << QString();
        QTest::newRow("garbage, then a failure") << int(Engine::Script) << GARBAGE + "exit 1\n";
        // The first line is valid, so this row also shows that a listing which starts well and
        // then breaks is reported as failed, not loaded in part.
        QTest::newRow("a 50 MB line without a line end")
            << int(Engine::Script) << "echo '{\"struct_type\":\"snapshot\"}'\n" + huge_line_after("{\"path\":\"/");
        // The two threads run different engine commands, so the script answers each in its own
        // form: an array for "snapshots", and one JSON object per line for the rest. Both carry
        // the byte \377, which cannot occur in UTF-8.
        QTest::newRow("invalid UTF-8 in a path")
            << int(Engine::Script)
            << QStringLiteral("case \"$1\" in\n"
                              "  snapshots) printf '[{\"id\":\"a\",\"time\":\"2026-01-01T00:00:00Z\","
                              "\"paths\":[\"/d/\\377\"]}]\\n' ;;\n"
                              "  *) echo '{\"struct_type\":\"snapshot\"}'; printf '{\"path\":\"/d/\\377.txt\"}\\n' ;;\n"
                              "esac\n");
    }
    void a_broken_engine_fails_the_restore_listing()
    {
        QFETCH(int, engine);
        QFETCH(QString, script);
        // Taken before the fake engine is installed, so that the id is one the repository really
        // holds and only the engine can make the load fail.
        const QString newest = suite_->client().snapshots().last().toObject().value("id").toString();
        const qsizetype log_before = suite_->client().general_log().size();
        {
            const std::unique_ptr<test::FakeEngine> fake = make_engine(Engine(engine), script);
            SnapshotsThread listing(suite_->client().computer_id());
            QSignalSpy listed(&listing, &SnapshotsThread::loaded);
            listing.start();
            QVERIFY(listing.wait(LISTING_TIMEOUT_MS));
            // The two threads report failure differently. SnapshotsThread still emits loaded once,
            // with an empty list and false as its second argument; SnapshotThread below emits
            // failed and no loaded.
            QCOMPARE(listed.size(), 1);
            QVERIFY(listed.at(0).at(0).value<QList<QJsonObject>>().isEmpty());
            QVERIFY(!listed.at(0).at(1).toBool());

            SnapshotThread load(newest, suite_->client().computer_id());
            QSignalSpy loaded(&load, &SnapshotThread::loaded);
            QSignalSpy failed(&load, &SnapshotThread::failed);
            load.start();
            QVERIFY(load.wait(LISTING_TIMEOUT_MS));
            QCOMPARE(loaded.size(), 0);
            QCOMPARE(failed.size(), 1);
        }
        const QString log = suite_->client().general_log().mid(log_before);
        QVERIFY2(log.contains(" ERROR Snapshots thread failed. The backups could not be listed: "), qPrintable(log));
        QVERIFY2(log.contains(" ERROR Snapshot load failed.\n"), qPrintable(log));
        QVERIFY2(log.size() < LOG_GROWTH_LIMIT, qPrintable(QString::number(log.size())));

        // With the real engine back, both load.
        SnapshotsThread listing(suite_->client().computer_id());
        QSignalSpy listed(&listing, &SnapshotsThread::loaded);
        listing.start();
        QVERIFY(listing.wait(LISTING_TIMEOUT_MS));
        QCOMPARE(listed.size(), 1);
        QVERIFY(listed.at(0).at(1).toBool());
        QCOMPARE(listed.at(0).at(0).value<QList<QJsonObject>>().size(), suite_->client().snapshots().size());
        SnapshotThread load(newest, suite_->client().computer_id());
        QSignalSpy loaded(&load, &SnapshotThread::loaded);
        load.start();
        QVERIFY(load.wait(LISTING_TIMEOUT_MS));
        QCOMPARE(loaded.size(), 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after it.
CORVANTIS_KEYRING_TEST_MAIN(TestEngineFaults)
#include "tst_enginefaults_engine.moc"
