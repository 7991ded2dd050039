/*
 * Breaks the storage behind a backup in one of four ways, runs a pass against it, and checks the
 * pass's outcome, notice, logs, reports and status. StorageFault makes and undoes the fault, while
 * a data table pairs its kind with what must be seen. A second test gives a missing folder a name
 * that reads like a storage refusal and expects the result of a missing folder. The tests share
 * one suite whose logs, reports and snapshots carry on from row to row, so each row notes their
 * sizes first and judges only what came after. Each row also has to leave storage and
 * configuration working for the next.
 */
#include "backup/backupthread.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/settinglist.h"
#include "core/status.h"
#include "engine/resticenv.h"
#include "faultmatrix.h"
#include "faultsuite.h"
#include "keyringtestmain.h"
#include "restore/snapshotsthread.h"
#include "restore/snapshotthread.h"
#include "service/api.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace corvantis;
using Outcome = BackupThread::Outcome;

namespace {

const QString PASSWORD = QStringLiteral("alice-password");
const QString REAL_ENGINE = QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/bin/corvantis.exe");
const QString IDLE = QStringLiteral("Idle");
// The quota remove() sets; it is this fixed amount, not one read back beforehand. The LL suffix
// matters: 10 * 1024 * 1024 * 1024 is 10737418240, too large for a 32-bit int.
constexpr qint64 TEN_GIB = 10LL * 1024 * 1024 * 1024;
// Applies to each of the two waits in listing_loads() in turn, so that method can block for up to
// 240 s.
constexpr int LISTING_TIMEOUT_MS = 120000;

// A case-sensitive substring match. An empty list gives false, so a row that expects a report
// fails when none was made.
bool any_contains(const QStringList& texts, const QString& fragment)
{
    for (const QString& text : texts) {
        if (text.contains(fragment))
            return true;
    }
    return false;
}

// Replaces the storage server's credentials file. The server reloads it when its modification time
// changes, so the time moves on even when the clock has not.
bool replace_credentials(const QString& path, const QByteArray& content)
{
    // Read before the file is opened, because truncating it already changes its modification time.
    const QDateTime before = QFileInfo(path).lastModified();
    QFile file(path);
    // write() returns -1 on error or the number of bytes it took, so comparing with the full size
    // catches a short write as well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    // If the file was last changed at 12:00:05 and the clock still reads 12:00:05, 12:00:06 is
    // chosen; if the clock reads 12:01:00, that is chosen.
    return file.setFileTime(std::max(QDateTime::currentDateTime(), before.addSecs(1)),
                            QFileDevice::FileModificationTime);
}

}  // namespace

// One fault of the storage, made by the constructor and taken away by remove().
class StorageFault {
public:
    // The kind is one of "locked", "lost", "refused" and "quota". With another text, or when
    // making the fault fails, applied_ stays false, so callers must check applied() before relying
    // on the fault.
    StorageFault(const QString& kind, test::InitializedClient& client)
        : kind_(kind)
        , client_(client)
    {
        // The computer must already be registered: its record is dereferenced without a test, and
        // its uuid is the name of the repository's folder.
        const QJsonObject record = *client.service().raw_record(client.computer_id());
        repository_ = client.service().storage_dir() + QLatin1Char('/') + record.value("uuid").toString();
        credentials_ = client.service().state_dir() + QStringLiteral("/htpasswd");
        if (kind_ == QLatin1String("locked"))
            lock_repository();
        else if (kind_ == QLatin1String("lost"))
            applied_ = QDir().rename(repository_, repository_ + QStringLiteral("-away"));
        else if (kind_ == QLatin1String("refused"))
            refuse_credentials();
        else if (kind_ == QLatin1String("quota"))
            applied_ = client.service().set_quota(QStringLiteral("alice"), 1);
    }
    // Undoes the fault when a failed check returns from the test early, so the next row does not
    // inherit it. The result is lost here, which is why the test also calls remove() itself.
    ~StorageFault() { remove(); }
    // A copy would undo the same fault a second time.
    StorageFault(const StorageFault&) = delete;
    StorageFault& operator=(const StorageFault&) = delete;

    bool applied() const { return applied_; }

    // Can be called repeatedly: with no fault in place it does nothing and returns true.
    bool remove()
    {
        if (!applied_)
            return true;
        // Cleared before the attempt, so the destructor does not repeat an undo that has already
        // been tried, whether or not it worked.
        applied_ = false;
        if (kind_ == QLatin1String("locked")) {
            // waitForFinished() returns false for a process already known to have ended, so true
            // also means that QProcess still counted the holder as running when it was killed.
            holder_.kill();
            return holder_.waitForFinished(30000);
        }
        if (kind_ == QLatin1String("lost")) {
            // The rename back fails if a folder exists at the old path, so whatever was created
            // there while the repository was away goes first.
            QDir(repository_).removeRecursively();
            return QDir().rename(repository_ + QStringLiteral("-away"), repository_);
        }
        if (kind_ == QLatin1String("refused"))
            return replace_credentials(credentials_, saved_credentials_);
        // Only "quota" gets this far, since applied_ is set for no kind beyond the four and the
        // other three have returned.
        return client_.service().set_quota(QStringLiteral("alice"), TEN_GIB);
    }

private:
    // Another engine holds the repository's exclusive lock: changing the key, it waits for the new
    // password on its standard input, which never comes.
    void lock_repository()
    {
        // Without a record the method returns with applied_ still false, and the test stops at its
        // applied() check.
        const std::optional<ComputerRecord> record = get_computer(client_.computer_id()).record;
        if (!record)
            return;
        // The arguments name no repository, so the engine has to learn it from this environment.
        holder_.setProcessEnvironment(_get_restic_env(repository_of(*record)));
        holder_.setStandardOutputFile(QProcess::nullDevice());
        // QProcess keeps the standard input open as a pipe until it is told to close it. Nothing
        // here writes to or closes it, so the engine goes on waiting.
        holder_.start(REAL_ENGINE, {QStringLiteral("key"), QStringLiteral("passwd")});
        // A started process does not hold the lock yet, so the loop below looks for a file in the
        // repository's locks folder every 50 ms, for at most 60 s. A file of any origin counts, so
        // the folder must be empty beforehand.
        applied_ = holder_.waitForStarted();
        const QDir locks(repository_ + QStringLiteral("/locks"));
        QDeadlineTimer deadline(60000);
        while (applied_ && locks.entryList(QDir::Files).isEmpty() && !deadline.hasExpired())
            QTest::qWait(50);
        // The last look decides: a lock that appears just at the deadline counts, one that has
        // vanished again does not.
        applied_ = applied_ && !locks.entryList(QDir::Files).isEmpty();
    }

    // The storage's password for the account no longer matches the record's.
    void refuse_credentials()
    {
        // Saved before the file is overwritten, as remove() writes these bytes back. Empty content
        // means there is nothing to restore, so the file is then left alone and the fault counts
        // as not applied.
        saved_credentials_ = test::file_content(credentials_);
        applied_ = !saved_credentials_.isEmpty()
            && replace_credentials(credentials_, QByteArrayLiteral("alice:$apr1$refused0$Z3bqUTrvTYc5y8tsCM0yP/\n"));
    }

    QString kind_;
    // Held by reference and used again by remove(), so the client must outlive the fault.
    test::InitializedClient& client_;
    QString repository_;
    QString credentials_;
    QByteArray saved_credentials_;
    // Started only for "locked". If its lock never shows up, remove() does nothing, and the
    // destructor of QProcess kills the process.
    QProcess holder_;
    // True only while there is a fault to undo.
    bool applied_ = false;
};

// Qt Test runs initTestCase() once, then each data row between init() and cleanup(), in the order
// of declaration. The rows are not isolated from each other, since the suite lives until
// cleanupTestCase().
class TestStorageFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FaultSuite> suite_;

    QString log_tail() const { return test::log_tail(suite_->client()); }
    // Takes the last array entry as the newest. The list must not be empty, because last() needs
    // an element.
    QString newest_snapshot() const { return suite_->client().snapshots().last().toObject().value("id").toString(); }

    // Lists the backups and loads the newest one, as the restore dialog does; whether both worked.
    bool listing_loads(const QString& snapshot_id)
    {
        SnapshotsThread listing(suite_->client().computer_id());
        // The spies are connected before their threads start, so no early signal is missed. They
        // record directly in the emitting thread, so they fill up although wait() runs no event
        // loop.
        QSignalSpy listed(&listing, &SnapshotsThread::loaded);
        listing.start();
        SnapshotThread load(snapshot_id, suite_->client().computer_id());
        QSignalSpy loaded(&load, &SnapshotThread::loaded);
        QSignalSpy failed(&load, &SnapshotThread::failed);
        load.start();
        if (!listing.wait(LISTING_TIMEOUT_MS) || !load.wait(LISTING_TIMEOUT_MS))
            return false;
        // The signal alone does not prove success: its second argument tells whether the listing
        // worked.
        const bool listed_ok = listed.size() == 1 && listed.at(0).at(1).toBool();
        const bool loaded_ok = loaded.size() == 1 && failed.isEmpty();
        // Either both fail or both work: a half-working restore would be a finding of its own.
        if (listed_ok != loaded_ok)
            qWarning("listing %d, loading %d", int(listed_ok), int(loaded_ok));
        return listed_ok && loaded_ok;
    }

private slots:
    void initTestCase()
    {
        suite_ = std::make_unique<test::FaultSuite>();
        QVERIFY2(suite_->ready(), qPrintable(suite_->error()));
        // Shows that backups work before a fault is made, so a later failure can be put down to
        // the fault. If this check fails, Qt Test skips the test functions.
        test::verify_next_pass_succeeds(suite_->client());
    }

    void init() { suite_->begin_test(); }
    void cleanup() { suite_->end_test(); }

    void cleanupTestCase()
    {
        // Must come before the reset, as the check works on the living suite.
        test::verify_no_secret_leaked(*suite_);
        suite_.reset();
    }

    void a_storage_fault_fails_only_its_pass_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("logged");
        // Looked for in the engine's log; an empty text skips the check.
        QTest::addColumn<QString>("engine_said");
        // Unlike the other optional columns, an empty text is a demand here: the pass must then
        // make no report at all.
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("listing_loads");
        // The current status after the pass; not looked at where empty.
        QTest::addColumn<QString>("status");
        const QString not_finished = QStringLiteral(" INFO Backup process finished (backup_terminated=False, "
                                                    "backup_finished=False).\n");
        QTest::newRow("repository locked by another engine")
            << "locked" << Outcome::Failed << "Backup failed" << QStringList{not_finished} << "locked exclusively"
            << QString() << false << IDLE;
        QTest::newRow("repository lost by the storage")
            << "lost" << Outcome::Failed
            << "Backup failed"
            // The engine answers "does not exist" (10) or, when its cache still knows the
            // repository, "no key found" (12): either way an error that ends it.
            << QStringList{" ERROR MalformedSnapshotList the engine's snapshot list is not a JSON array (exit status 1"}
            << "\"message_type\":\"exit_error\""
            << "MalformedSnapshotList" << false << IDLE;
        // The refusal ends the pass at the backup command, before a clean-up that would only fail again.
        QTest::newRow("credentials refused by the storage")
            << "refused" << Outcome::Failed << "Backup failed"
            << QStringList{" ERROR Storage failure during the engine's backup command: the storage refused the user "
                           "name or password\n"}
            << "401 Unauthorized"
            << "Storage failure during the engine's backup command: the storage refused the user name or password"
            << false << "Backup failed: the storage refused access";
        // The only row in which listing and loading still work: the quota stops the new backup,
        // not the reading of existing ones.
        QTest::newRow("quota used up") << "quota" << Outcome::QuotaExhausted << "Backup storage is full"
                                       << QStringList{" INFO Not enough of space left (quota).\n"} << QString()
                                       << QString() << true << QString();
    }
    void a_storage_fault_fails_only_its_pass()
    {
        QFETCH(QString, fault);
        QFETCH(Outcome, outcome);
        QFETCH(QString, notice);
        QFETCH(QStringList, logged);
        QFETCH(QString, engine_said);
        QFETCH(QString, report);
        QFETCH(bool, listing_loads);
        QFETCH(QString, status);
        // Taken while the storage is still well, so listing_loads() gets a real id even when the
        // repository is out of reach.
        const QString newest = newest_snapshot();
        const QString last_backed_up = get_last_backed_up();
        const qsizetype log_before = suite_->client().general_log().size();
        const qsizetype engine_log_before = test::engine_log().size();
        const qsizetype reports_before = suite_->watch().reports().size();
        const qsizetype snapshots_before = suite_->client().snapshots().size();
        {
            // Declared before the pass, so on an early return the pass is destroyed first and the
            // storage is mended after it.
            StorageFault storage(fault, suite_->client());
            QVERIFY(storage.applied());
            // Before the pass, whose clean-up removes every lock.
            QCOMPARE(this->listing_loads(newest), listing_loads);

            test::BackupPass pass;
            QVERIFY2(pass.wait_for_end(), qPrintable(log_tail()));
            QCOMPARE(pass.outcomes(), QList<Outcome>{outcome});
            QCOMPARE(test::notice_titles(pass.outcomes()), QStringList{notice});
            // Quota exhaustion must be signalled exactly once, and not at all for the other three
            // faults.
            QCOMPARE(pass.space_limits.size(), outcome == Outcome::QuotaExhausted ? 1 : 0);
            QCOMPARE(pass.api_errors.size(), 0);
            QCOMPARE(get_last_backed_up(), last_backed_up);
            if (!status.isEmpty())
                QCOMPARE(get_current_status(), status);
            // The fault may end the pass but not the thread, which has to live on for later
            // passes.
            QVERIFY(pass.thread.isRunning());
            QVERIFY(storage.remove());
        }
        QCOMPARE(suite_->client().snapshots().size(), snapshots_before);
        const QString log = suite_->client().general_log().mid(log_before);
        for (const QString& line : logged)
            QVERIFY2(log.contains(line), qPrintable(line + "\n-- not in --\n" + log.right(3000)));
        const QString engine = test::engine_log().mid(engine_log_before);
        if (!engine_said.isEmpty())
            QVERIFY2(engine.contains(engine_said), qPrintable(engine.right(3000)));
        const QStringList reports = suite_->watch().reports().mid(reports_before);
        if (report.isEmpty())
            QCOMPARE(reports, QStringList());
        else
            QVERIFY2(any_contains(reports, report), qPrintable(reports.join('\n')));

        // With the fault gone, a new pass must succeed, and the newest snapshot must list and
        // load.
        test::verify_next_pass_succeeds(suite_->client());
        QVERIFY(this->listing_loads(newest_snapshot()));
    }

    // The engine quotes an included path that is gone in its warning; words of a storage's refusal
    // in the folder's name are the person's, and the pass is the one of any missing folder.
    void a_missing_folder_named_like_a_refusal_is_only_missing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Access Denied") << "Access Denied";
        QTest::newRow("NoSuchBucket") << "Error response code NoSuchBucket";
        QTest::newRow("SignatureDoesNotMatch") << "Error response code SignatureDoesNotMatch";
        QTest::newRow("HTTP 401") << "unexpected HTTP response (401)";
    }
    void a_missing_folder_named_like_a_refusal_is_only_missing()
    {
        QFETCH(QString, name);
        const QString inclusions = config().get(key::INCLUSIONS);
        // A sibling of the data folder, not a child, so the folder that does exist is backed up
        // unchanged. For "Access Denied" the path ends in "-gone/Access Denied".
        const QString gone = suite_->client().data_folder() + QStringLiteral("-gone/") + name;
        QVERIFY(config().set(key::INCLUSIONS, join_setting_list({suite_->client().data_folder(), gone})));
        const qsizetype log_before = suite_->client().general_log().size();
        const qsizetype engine_log_before = test::engine_log().size();
        const qsizetype reports_before = suite_->watch().reports().size();
        const qsizetype snapshots_before = suite_->client().snapshots().size();
        QList<Outcome> outcomes;
        {
            test::BackupPass pass;
            // Kept rather than checked at once: a failing check would return before the next line
            // puts the shared inclusions back.
            const bool ended = pass.wait_for_end();
            QVERIFY(config().set(key::INCLUSIONS, inclusions));
            QVERIFY2(ended, qPrintable(log_tail()));
            outcomes = pass.outcomes();
        }
        const QString log = suite_->client().general_log().mid(log_before);
        QVERIFY2(!log.contains(QStringLiteral("Storage failure")), qPrintable(log.right(3000)));
        QCOMPARE(outcomes, QList<Outcome>{Outcome::FoldersMissing});
        QCOMPARE(get_current_status(), QStringLiteral("Not found, so not backed up: ") + gone);
        QVERIFY2(test::engine_log().mid(engine_log_before).contains(gone + QStringLiteral(" does not exist, skipping")),
                 qPrintable(test::engine_log().right(3000)));
        QCOMPARE(suite_->watch().reports().mid(reports_before), QStringList());
        // The folder that exists is still saved, so exactly one snapshot is added despite the
        // missing one.
        QCOMPARE(suite_->client().snapshots().size(), snapshots_before + 1);
        // Backed up and recorded, but not a clean success: a chosen folder was left out.
        QVERIFY2(get_last_backed_up().startsWith("Backed up as of ")
                     && get_last_backed_up().endsWith(", but some folders were not found"),
                 qPrintable(get_last_backed_up()));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so its moc output must be included after
// it.
CORVANTIS_KEYRING_TEST_MAIN(TestStorageFaults)
#include "tst_enginefaults_storage.moc"
