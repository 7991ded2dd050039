/*
 * Checks PassHistory against a real SQLite file: the order and content of what it returns, its
 * bound, a killed writer, files it cannot use, logout and sign-in, and filling from the engine's
 * snapshots. pass() derives a whole record from an hour number, so tests compare what they read
 * with records made afresh and store no expected data. everything() reads back a fixed window
 * around DAY. Several tests open a second PassHistory on the same path to see what really reached
 * the file.
 */
#include "core/jsonobjects.h"
#include "enginerepository.h"
#include "history/historycopy.h"
#include "history/passhistory.h"
#include "temphome.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

using namespace corvantis;
using Outcome = PassRecord::Outcome;

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

const QDateTime DAY(QDate(2026, 12, 1), QTime(0, 0), Qt::UTC);

// Gives an equal record for the same hour at each call. Only a backed-up pass gets counts, a
// snapshot id and a backup key; other outcomes keep PassRecord's defaults. The arithmetic is in
// int, so the hour must stay below 524288, where 4096 * hour would reach 2^31; the last round of
// the kill test starts at 400000.
PassRecord pass(int hour, Outcome outcome = Outcome::BackedUp)
{
    PassRecord record;
    record.started = DAY.addSecs(hour * 3600);
    record.ended = record.started.addSecs(95);
    record.outcome = outcome;
    if (outcome == Outcome::BackedUp) {
        record.files_new = hour;
        record.files_changed = 2;
        record.files_unmodified = 1000;
        record.bytes_added = 4096 * hour;
        record.total_bytes = 1 << 30;
        record.snapshot_id = QStringLiteral("%1").arg(hour, 64, 16, QLatin1Char('0'));
        record.backup_key = record.started.toString(Qt::ISODateWithMs);
    }
    return record;
}

// The window ends ten years after DAY, at about hour 87600, so a test using higher hours has to
// ask for its own range.
QList<PassRecord> everything(const PassHistory& history)
{
    return history.passes(DAY.addYears(-10), DAY.addYears(10));
}

// The other kinds of file a history may find in its place.
void write_sqlite_of_another_program(const QString& path)
{
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
    other.setDatabaseName(path);
    other.open();
    QSqlQuery(other).exec("CREATE TABLE notes (text TEXT)");
    QSqlQuery(other).exec("INSERT INTO notes VALUES ('not a history')");
    other.close();
    // removeDatabase() needs all handles on the connection gone, so the variable is emptied first;
    // the queries above were temporaries and ended with their statements.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");
}

void damage_the_middle(const QString& path)
{
    {
        PassHistory history;
        for (int hour = 0; hour < 300; ++hour)
            history.record(pass(hour));
    }
    // Opened only after the block has ended the history's life. Writing starts at half the size,
    // so SQLite's header at the beginning stays intact and the file still looks like a database.
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    const qint64 size = file.size();
    file.seek(size / 2);
    file.write(QByteArray(8192, '\x5a'));
}

}  // namespace

// The history of passes in a real SQLite file in a test home folder.
class TestPassHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> home_;

private slots:
    void init() { home_ = std::make_unique<test::TempHome>(); }
    void cleanup() { home_.reset(); }

    // Every kind of pass comes back as written, oldest first, and only this user may read the file.
    void passes_come_back_as_written()
    {
        PassHistory history;
        QVERIFY2(history.valid(), qPrintable(history.error()));
        QVERIFY(history.begun());
        PassRecord held = pass(2, Outcome::HeldBack);
        held.reason = "metered connection";
        PassRecord failed = pass(3, Outcome::Failed);
        failed.reason = "the storage refused access";
        PassRecord unchanged = pass(4);
        unchanged.unchanged = true;
        unchanged.snapshot_id.clear();
        unchanged.files_new = unchanged.bytes_added = 0;
        const QList<PassRecord> written{pass(0), pass(1, Outcome::Stopped), held, failed, unchanged, pass(5)};
        // Recorded newest first, so the oldest-first order read back must come from the pass times
        // and not from the order of writing.
        for (auto it = written.rbegin(); it != written.rend(); ++it)
            QVERIFY2(history.record(*it), qPrintable(history.error()));
        QCOMPARE(everything(history), written);
        // The range includes its start and excludes its end: hour 1 to hour 3 gives the passes of
        // hours 1 and 2, not the one starting exactly at hour 3.
        QCOMPARE(history.passes(DAY.addSecs(3600), DAY.addSecs(3 * 3600)), written.mid(1, 2));
        QCOMPARE(QFileInfo(HISTORY_PATH()).permissions() & 0x0077, QFileDevice::Permissions());
        // Another connection, as a window on the GUI thread has, reads the same.
        const PassHistory reader;
        QVERIFY(!reader.begun());
        QCOMPARE(everything(reader), written);
    }

    void beyond_its_bound_the_oldest_passes_go()
    {
        PassHistory history(5);
        for (int hour = 0; hour < 8; ++hour)
            QVERIFY(history.record(pass(hour)));
        const QList<PassRecord> kept = everything(history);
        QCOMPARE(kept.size(), 5);
        // Hours 0 to 7 were recorded and five may stay, so 0, 1 and 2 are gone and 3 is the
        // oldest.
        QCOMPARE(kept.first(), pass(3));
    }

    // A writer killed at any moment leaves every pass it committed, and a history that opens as it
    // is, never set aside.
    void a_kill_while_writing_loses_at_most_the_pass_being_written()
    {
        // The rounds share one home, so each writer after the first opens the file a killed one
        // left. Blocks of 100000 hours keep their passes apart.
        for (int round = 0; round < 5; ++round) {
            const pid_t writer = fork();
            if (writer == 0) {
                PassHistory history;
                // The child never leaves this loop, so it cannot run on into the test's own code.
                // It opens its own history, because an SQLite connection must not be carried
                // across fork().
                for (int hour = round * 100000;; ++hour)
                    history.record(pass(hour));
            }
            // Waits of 150, 190, 230, 270 and 310 ms let the kill fall at different points of the
            // writing.
            QTest::qSleep(150 + 40 * round);
            QCOMPARE(::kill(writer, SIGKILL), 0);
            QCOMPARE(::waitpid(writer, nullptr, 0), writer);
            PassHistory history;
            QVERIFY2(history.valid() && !history.set_aside(), qPrintable(history.error()));
            // everything() would miss these from round 1 on: hour 100000 is more than eleven years
            // after DAY.
            const QList<PassRecord> passes = history.passes(DAY.addSecs(round * 100000LL * 3600), DAY.addYears(100));
            QVERIFY(!passes.isEmpty());
            // Counting from the round's first hour also proves there is no gap: in round 2 the
            // first pass must be pass(200000), the next pass(200001).
            for (int i = 0; i < passes.size(); ++i)
                QCOMPARE(passes.at(i), pass(round * 100000 + i));
        }
    }

    void a_file_that_is_not_a_sound_history_is_set_aside_data()
    {
        // The rows carry functions, not contents: QTest runs this data function before init() has
        // made the row's home, so HISTORY_PATH() is asked only later, when spoil() is called.
        QTest::addColumn<std::function<void()>>("spoil");
        QTest::newRow("text") << std::function<void()>([] { test::write_file(HISTORY_PATH(), "hello, world\n"); });
        QTest::newRow("random bytes") << std::function<void()>([] {
            QByteArray bytes(64 * 1024, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919) % 251);
            test::write_file(HISTORY_PATH(), bytes);
        });
        QTest::newRow("another program's database")
            << std::function<void()>([] { write_sqlite_of_another_program(HISTORY_PATH()); });
        QTest::newRow("damaged in the middle") << std::function<void()>([] { damage_the_middle(HISTORY_PATH()); });
    }
    void a_file_that_is_not_a_sound_history_is_set_aside()
    {
        QFETCH(std::function<void()>, spoil);
        QVERIFY(QDir().mkpath(QFileInfo(HISTORY_PATH()).absolutePath()));
        spoil();
        const QByteArray spoiled = test::read_file(HISTORY_PATH());
        PassHistory history;
        QVERIFY2(history.valid(), qPrintable(history.error()));
        QVERIFY(history.set_aside() && history.begun());
        QVERIFY(everything(history).isEmpty());
        QVERIFY(history.record(pass(1)));
        const QStringList aside
            = QDir(QFileInfo(HISTORY_PATH()).absolutePath()).entryList({"history-set-aside-*.sqlite"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(test::read_file(QFileInfo(HISTORY_PATH()).absolutePath() + "/" + aside.first()), spoiled);
        // Made anew, it opens as it is the next time.
        const PassHistory again;
        QVERIFY(again.valid() && !again.set_aside() && !again.begun());
        QCOMPARE(everything(again), QList<PassRecord>{pass(1)});
    }

    // Logout takes the history along with the configuration's copy, what a writer still holds in
    // its log included; the same person's sign-in brings it back.
    void the_history_leaves_with_the_person_and_comes_back()
    {
        PassHistory writer;
        for (int hour = 0; hour < 20; ++hour)
            QVERIFY(writer.record(pass(hour)));
        // The writer stays open, so its log is not empty. Copying the main file alone could lose
        // passes held only there; finding all 20, with pass(19) last, shows they came along.
        QVERIFY(QFileInfo(HISTORY_PATH() + "-wal").size() > 0);
        // A name with slashes, dots and a blank must still lead to a file in the history's own
        // folder.
        QVERIFY(keep_history_for("a/../li ce"));
        QVERIFY(!QFile::exists(HISTORY_PATH()));
        QCOMPARE(QFileInfo(user_history_path("a/../li ce")).absolutePath(), QFileInfo(HISTORY_PATH()).absolutePath());
        QCOMPARE(QFileInfo(user_history_path("a/../li ce")).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(!bring_back_history("bob"));
        QVERIFY(bring_back_history("a/../li ce"));
        QVERIFY(!QFile::exists(user_history_path("a/../li ce")));
        const PassHistory back;
        QVERIFY(back.valid() && !back.set_aside());
        QCOMPARE(everything(back).size(), 20);
        QCOMPARE(everything(back).last(), pass(19));
    }

    // Backups made before the history existed come from the engine's own summaries, once each; a
    // pass of the same backup takes their place.
    void backups_before_the_history_are_read_from_their_summaries()
    {
        EngineRepository repository({"a.txt", "docs/b.txt"});
        QVERIFY(repository.ready());
        QVERIFY(repository.change_and_back_up("docs/c.txt", "more"));
        QByteArray listing;
        QVERIFY(repository.run({"snapshots", "--json"}, &listing));
        const std::optional<QList<QJsonObject>> snapshots = json_objects(listing);
        QVERIFY(snapshots && snapshots->size() == 2);

        PassHistory history;
        QCOMPARE(history.fill_from_snapshots(*snapshots), 2);
        QCOMPARE(history.fill_from_snapshots(*snapshots), 0);
        QList<PassRecord> filled = everything(history);
        QCOMPARE(filled.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QJsonObject summary = snapshots->at(i).value("summary").toObject();
            QCOMPARE(filled.at(i).snapshot_id, snapshots->at(i).value("id").toString());
            // The engine's start time, kept as the text it wrote, is the key that still identifies
            // a backup when its id changes.
            QCOMPARE(filled.at(i).backup_key, summary.value("backup_start").toString());
            QVERIFY(filled.at(i).from_snapshot);
            QCOMPARE(filled.at(i).outcome, Outcome::BackedUp);
            QCOMPARE(filled.at(i).files_new, summary.value("files_new").toInteger());
            QCOMPARE(filled.at(i).bytes_added, summary.value("data_added").toInteger());
            QCOMPARE(filled.at(i).total_bytes, summary.value("total_bytes_processed").toInteger());
            QVERIFY(filled.at(i).started.isValid() && filled.at(i).started <= filled.at(i).ended);
        }
        QCOMPARE(filled.at(1).files_new, 1);

        // Tagging gives a backup a new id: the next listing brings it to the same row.
        QVERIFY(repository.run({"tag", "--add", "initial", snapshots->at(0).value("id").toString()}));
        QVERIFY(repository.run({"snapshots", "--json"}, &listing));
        const QList<QJsonObject> tagged = *json_objects(listing);
        QCOMPARE(history.fill_from_snapshots(tagged), 0);
        QCOMPARE(everything(history).at(0).snapshot_id, tagged.at(0).value("id").toString());
        // Makes sure the engine did change the id; with the same id the check above would prove
        // nothing.
        QVERIFY(tagged.at(0).value("id") != snapshots->at(0).value("id"));
        filled[0].snapshot_id = tagged.at(0).value("id").toString();

        // The same backup as its own pass would record it: the key is equal but the start is two
        // seconds earlier, so replacing the row cannot rest on equal start times.
        PassRecord own = filled.at(1);
        own.from_snapshot = false;
        own.started = own.started.addSecs(-2);
        QVERIFY(history.record(own));
        const QList<PassRecord> now = everything(history);
        QCOMPARE(now.size(), 2);
        QVERIFY(now.contains(filled.at(0)) && now.contains(own));
    }
};

QTEST_GUILESS_MAIN(TestPassHistory)
#include "tst_passhistory.moc"
