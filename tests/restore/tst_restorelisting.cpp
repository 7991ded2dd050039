/*
 * Makes two real backups of a client's data folder once, then checks how the list of backups and
 * the folder map of a single backup are loaded from them. The tests share the client and the two
 * snapshot ids and run threads to their end before reading what the signals reported. Where the
 * engine has to fail, hang or be absent, a fake engine is set up first and the load started after
 * it, since a load starts as soon as it is constructed. Kept folder maps are removed before each
 * test, because a kept map lets a load succeed without the engine and would hide what the fake one
 * does.
 */
#include "backupfixture.h"
#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/foldermapstore.h"
#include "fakeengine.h"
#include "keyringtestmain.h"
#include "mapfolders.h"
#include "restore/snapshotsthread.h"
#include "restore/snapshotthread.h"
#include "service/api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <csignal>

using namespace corvantis;
using test::Folders;

namespace {

// Well below the 600 seconds the hanging fake engines sleep, so a thread that merely waits for
// such an engine runs into this limit and fails the test.
constexpr int LOAD_TIMEOUT_MS = 60000;
const QString PASSWORD = QStringLiteral("alice-password");
// The umlaut and the percent sign would show a name decoded wrongly or taken for a format string.
const QString COMPUTER_NAME = QStringLiteral("Büro 100%");
// The leading space and the line end tie the match to the end of a log line, whatever stands
// before the level.
const QByteArray LOAD_FAILED = " ERROR Snapshot load failed.\n";

// Opening with WriteOnly truncates, so empty content leaves an empty file rather than the previous
// one. A short write counts as failure.
bool write_file(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// One whole backup of the client's data folder by the real engine; its exit status.
int back_up(qint64 computer_id, const QString& folder)
{
    const std::optional<ComputerRecord> record = get_computer(computer_id).record;
    // -1 tells a backup that was never started from one the engine ended with a status of its own.
    if (!record || !write_file(INCLUSIONS_FILE_PATH(), folder.toUtf8() + '\n')
        || !write_file(EXCLUSIONS_FILE_PATH(), QByteArray()))
        return -1;
    // Runs with the inclusions and exclusions written just above, so both files have to be in
    // place before this call.
    const std::unique_ptr<EngineProcess> child = run_backup(repository_of(*record), LOGS_PATH() + "/backup.txt");
    // The output is read to its end before waiting: an engine blocked on a full pipe would never
    // exit.
    while (child->read_line()) { }
    return child->wait();
}

// The folders from "/" down to `folder`, each with its one child on the way.
Folders ancestors(const QString& folder)
{
    // For "/home/alice" the result is "/" with "/home" and "/home" with "/home/alice". The folder
    // itself gets no entry, so the caller adds its children.
    Folders folders;
    QString parent = QStringLiteral("/");
    for (const QString& name : folder.split('/', Qt::SkipEmptyParts)) {
        // The root is dropped from the prefix, or the first path would start with two slashes.
        const QString path = (parent == QLatin1String("/") ? QString() : parent) + '/' + name;
        folders.insert(parent, {path});
        parent = path;
    }
    return folders;
}

// Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone counts as gone;
// a refusal for lack of permission means it is still there. An ended child that nobody has waited
// for still exists too, so true also shows it was reaped. Zero and negative ids are turned away
// first, because kill takes them for process groups.
bool process_gone(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A snapshot thread run to its end, with what it reported.
struct SnapshotLoad {
    // The spies are connected before the thread starts, so no signal can be missed. They record in
    // the emitting thread and need no event loop.
    SnapshotLoad(const QString& snapshot_id, qint64 computer_id)
        : thread(snapshot_id, computer_id)
        , loaded(&thread, &SnapshotThread::loaded)
        , failed(&thread, &SnapshotThread::failed)
    {
        thread.start();
    }
    // False when the time runs out. Read the spies only after this returned true, as the thread
    // may still be adding to them before.
    bool finish() { return thread.wait(LOAD_TIMEOUT_MS); }

    // Declared before the spies, which are constructed from it and destroyed ahead of it.
    SnapshotThread thread;
    QSignalSpy loaded;
    QSignalSpy failed;
};

}  // namespace

class TestRestoreListing : public QObject {
    Q_OBJECT

    std::unique_ptr<test::InitializedClient> client_;
    // Oldest first.
    QStringList snapshot_ids_;
    Folders newest_;

    QString data_path(const QString& relative) const { return client_->data_folder() + '/' + relative; }

private slots:
    void initTestCase()
    {
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
        // Set before any load, since each successful one is expected to hand this name over with
        // the map.
        QVERIFY(update_computer(client_->computer_id(), {{"name", COMPUTER_NAME}}));
        client_->add_file("nested/deeper/deepest/leaf.txt", 10);
        client_->add_file("with space/a file.txt", 10);
        client_->add_file("Grüße/ärger.txt", 10);
        client_->add_file("100% sure.txt", 10);
        // Holds nothing on purpose: the map is expected to list it as a child but not as a folder.
        QVERIFY(QDir().mkpath(data_path("empty folder")));
        QCOMPARE(back_up(client_->computer_id(), client_->data_folder()), 0);
        // Added between the two backups, so it is the one difference between them: index 0 of the
        // ids lacks it, index 1 has it.
        client_->add_file("later.txt", 10);
        QCOMPARE(back_up(client_->computer_id(), client_->data_folder()), 0);
        for (const QJsonValue& snapshot : client_->snapshots())
            snapshot_ids_ << snapshot.toObject().value("id").toString();
        QCOMPARE(snapshot_ids_.size(), 2);
    }

    void cleanupTestCase() { client_.reset(); }
    // Each load lists with the engine unless a test keeps a map itself.
    void init() { remove_folder_maps(std::nullopt); }

    void a_listed_backup_loads_again_from_its_kept_map_without_the_engine()
    {
        SnapshotLoad first(snapshot_ids_.at(1), client_->computer_id());
        QVERIFY(first.finish());
        QCOMPARE(first.loaded.size(), 1);
        QVERIFY(QFileInfo::exists(kept_folder_map_path(client_->computer_id(), snapshot_ids_.at(1))));
        // From here on no engine can start, so the second load can come only from the kept map.
        // The same fake without a kept map makes a load fail, as a later test shows.
        const test::FakeEngine engine(test::FakeEngine::Broken::Missing);
        SnapshotLoad again(snapshot_ids_.at(1), client_->computer_id());
        QVERIFY(again.finish());
        QCOMPARE(again.loaded.size(), 1);
        // Compares the walked contents, as the two loads hand over separate map objects.
        QCOMPARE(test::walk(*again.loaded.at(0).at(0).value<std::shared_ptr<const FolderMap>>()).folders,
                 test::walk(*first.loaded.at(0).at(0).value<std::shared_ptr<const FolderMap>>()).folders);
        QCOMPARE(again.loaded.at(0).at(1).toString(), first.loaded.at(0).at(1).toString());
    }

    void backups_are_listed_newest_first()
    {
        SnapshotsThread thread(client_->computer_id());
        QSignalSpy loaded(&thread, &SnapshotsThread::loaded);
        thread.start();
        QVERIFY(thread.wait(LOAD_TIMEOUT_MS));
        QCOMPARE(loaded.size(), 1);
        // The second argument tells success. This thread reports a failure through the same
        // signal, with false and an empty list.
        QVERIFY(loaded.at(0).at(1).toBool());
        QStringList ids;
        for (const QJsonObject& snapshot : loaded.at(0).at(0).value<QList<QJsonObject>>())
            ids << snapshot.value("id").toString();
        // The reverse of the order in which the ids were collected.
        QCOMPARE(ids, (QStringList{snapshot_ids_.at(1), snapshot_ids_.at(0)}));
        QVERIFY(client_->general_log().contains(" INFO Snapshots loaded.\n"));
    }

    void a_backup_loads_into_its_folder_map_data()
    {
        QTest::addColumn<int>("backup");
        QTest::addColumn<bool>("has_later_file");
        QTest::newRow("the older backup") << 0 << false;
        QTest::newRow("the newer backup") << 1 << true;
    }
    void a_backup_loads_into_its_folder_map()
    {
        QFETCH(int, backup);
        QFETCH(bool, has_later_file);
        const QString root = client_->data_folder();
        Folders expected = ancestors(root);
        // Children are compared in order, and QString's order puts capitals first: "Grüße" comes
        // before "empty folder". The notes and photos are not added in initTestCase; the client's
        // folder comes with them.
        expected.insert(root,
                        {root + "/100% sure.txt", root + "/Grüße", root + "/empty folder", root + "/nested",
                         root + "/notes.txt", root + "/photos", root + "/with space"});
        if (has_later_file) {
            expected[root].append(root + "/later.txt");
            // Moves the appended "later.txt" between "empty folder" and "nested", where the map
            // has it.
            expected[root].sort();
        }
        expected.insert(root + "/Grüße", {root + "/Grüße/ärger.txt"});
        expected.insert(root + "/nested", {root + "/nested/deeper"});
        expected.insert(root + "/nested/deeper", {root + "/nested/deeper/deepest"});
        expected.insert(root + "/nested/deeper/deepest", {root + "/nested/deeper/deepest/leaf.txt"});
        expected.insert(root + "/photos", {root + "/photos/one.jpg", root + "/photos/two.jpg"});
        expected.insert(root + "/with space", {root + "/with space/a file.txt"});

        SnapshotLoad load(snapshot_ids_.at(backup), client_->computer_id());
        QVERIFY(load.finish());
        QCOMPARE(load.failed.size(), 0);
        QCOMPARE(load.loaded.size(), 1);
        const auto map = load.loaded.at(0).at(0).value<std::shared_ptr<const FolderMap>>();
        QVERIFY(map);
        const test::MapWalk walked = test::walk(*map);
        QVERIFY2(walked.failure.isEmpty(), qPrintable(walked.failure));
        QCOMPARE(walked.folders, expected);
        // What makes a folder here is having something below it, so an empty one appears only
        // among its parent's children.
        QVERIFY(!map->is_folder(root + "/empty folder"));
        QCOMPARE(load.loaded.at(0).at(1).toString(), COMPUTER_NAME);
        QVERIFY(client_->general_log().contains(" INFO Snapshot loaded.\n"));
    }

    void an_engine_failure_fails_the_load_data()
    {
        QTest::addColumn<QString>("script");
        const QString snapshot_line = "echo '{\"time\":\"2026-01-01T00:00:00Z\",\"struct_type\":\"snapshot\"}'";
        const QString node_line = "echo '{\"name\":\"a\",\"type\":\"file\",\"path\":\"/a\",\"struct_type\":\"node\"}'";
        // Each line is well formed, so nothing but the exit status gives the failure away. The
        // script notes its own process id for the check that it is gone.
        QTest::newRow("an exit status other than zero")
            << "echo $$ > \"$here/engine-pid\"\n" + snapshot_line + '\n' + node_line + "\nexit 3\n";
        // The engine would go on for minutes after the garbage; it must not be left to.
        QTest::newRow("a line that is not a node") << "echo $$ > \"$here/engine-pid\"\n" + snapshot_line + '\n'
                + node_line + "\necho 'Fatal: not JSON'\nexec /bin/sleep 600\n";
        // The cut line still parses as JSON, so it must not be taken as proof of a complete
        // listing. The same ending with status 0 is accepted in the next test.
        QTest::newRow("a last line cut short by a failing engine") << "echo $$ > \"$here/engine-pid\"\n" + snapshot_line
                + '\n' + node_line + "\nprintf '{\"path\":\"/b\"}'\nexit 1\n";
    }
    void an_engine_failure_fails_the_load()
    {
        QFETCH(QString, script);
        // The log grows over all tests; only what is added from here on counts.
        const qsizetype log_before = client_->general_log().size();
        const test::FakeEngine engine(script);
        SnapshotLoad load(snapshot_ids_.at(0), client_->computer_id());
        QVERIFY(load.finish());
        QCOMPARE(load.loaded.size(), 0);
        QCOMPARE(load.failed.size(), 1);
        QVERIFY(client_->general_log().mid(log_before).contains(LOAD_FAILED));
        QVERIFY(process_gone(engine.last_pid()));
    }

    void a_last_line_without_a_line_end_counts_when_the_engine_succeeds()
    {
        const test::FakeEngine engine("echo '{\"struct_type\":\"snapshot\"}'"
                                      "\n"
                                      "echo '{\"path\":\"/a\"}'"
                                      "\n"
                                      "printf '{\"path\":\"/b/c\"}'"
                                      "\n");
        SnapshotLoad load(snapshot_ids_.at(0), client_->computer_id());
        QVERIFY(load.finish());
        QCOMPARE(load.loaded.size(), 1);
        const auto map = load.loaded.at(0).at(0).value<std::shared_ptr<const FolderMap>>();
        // "/b" was never listed by the engine: it follows from the path "/b/c".
        QCOMPARE(test::walk(*map).folders, (Folders{{"/", {"/a", "/b"}}, {"/b", {"/b/c"}}}));
    }

    void an_engine_that_cannot_start_fails_the_load()
    {
        const qsizetype log_before = client_->general_log().size();
        const test::FakeEngine engine(test::FakeEngine::Broken::Missing);
        SnapshotLoad load(snapshot_ids_.at(0), client_->computer_id());
        QVERIFY(load.finish());
        QCOMPARE(load.loaded.size(), 0);
        QCOMPARE(load.failed.size(), 1);
        QVERIFY(client_->general_log().mid(log_before).contains(LOAD_FAILED));
    }

    void a_stopped_load_reports_nothing_and_ends_the_engine()
    {
        const qsizetype log_before = client_->general_log().size();
        const test::FakeEngine engine("echo $$ > \"$here/engine-pid\"\n"
                                      "echo '{\"struct_type\":\"snapshot\"}'"
                                      "\nexec /bin/sleep 600\n");
        SnapshotLoad load(snapshot_ids_.at(0), client_->computer_id());
        // Waits until the script has written its process id, so the stop meets a running engine.
        // exec keeps that id for the sleep, which makes it the process to look for afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(engine.last_pid() > 0, LOAD_TIMEOUT_MS);
        load.thread.request_stop();
        QVERIFY(load.finish());
        QCOMPARE(load.loaded.size(), 0);
        QCOMPARE(load.failed.size(), 0);
        QVERIFY(process_gone(engine.last_pid()));
        // Matches both "Snapshot loaded." and "Snapshot load failed.", so a stop may log neither.
        QVERIFY(!client_->general_log().mid(log_before).contains("Snapshot load"));
    }

    void a_computer_the_service_does_not_know_fails_both_threads()
    {
        constexpr qint64 UNKNOWN = 987654;
        const qsizetype log_before = client_->general_log().size();

        SnapshotsThread snapshots(UNKNOWN);
        QSignalSpy listed(&snapshots, &SnapshotsThread::loaded);
        snapshots.start();
        QVERIFY(snapshots.wait(LOAD_TIMEOUT_MS));
        QCOMPARE(listed.size(), 1);
        QVERIFY(listed.at(0).at(0).value<QList<QJsonObject>>().isEmpty());
        QVERIFY(!listed.at(0).at(1).toBool());

        // The snapshot id is a real one, so the unknown computer is the only reason to fail.
        // Unlike the list of backups, this load has a signal of its own for failure.
        SnapshotLoad load(snapshot_ids_.at(0), UNKNOWN);
        QVERIFY(load.finish());
        QCOMPARE(load.loaded.size(), 0);
        QCOMPARE(load.failed.size(), 1);

        const QString log = client_->general_log().mid(log_before);
        QVERIFY2(log.contains(" ERROR Snapshots thread failed. Could not get the computer: response code = 404\n"),
                 qPrintable(log));
        QVERIFY2(log.contains(" ERROR Snapshot thread failed. Could not get the computer: response code = 404\n"),
                 qPrintable(log));
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestRestoreListing)
#include "tst_restorelisting.moc"
