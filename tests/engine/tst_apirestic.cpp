/*
 * Runs the real backup engine through the functions of engine/apirestic.h against repositories
 * that a local service hands out, and checks output, exit codes and what is left in storage. Tests
 * mostly register a computer, initialise its repository, write the inclusion and exclusion files,
 * start a run, read its lines to the end and then ask for the exit code. Configuration, those two
 * files and the data folder are shared between tests, so a changed setting must be put back before
 * the next test starts. The free helpers turn engine output into JSON objects that the tests can
 * compare.
 */
#include "core/config.h"
#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/resticenv.h"
#include "platform/platformidentity.h"
#include "scopedoverrides.h"
#include "servicecomputers.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/time.h>

using namespace corvantis;

namespace {

// The engine's JSON lines (backup, restore, ls), parsed; lines that are not JSON objects are skipped.
QList<QJsonObject> json_lines(const QByteArray& output)
{
    // The order of the lines is kept, which lets a test check that the summary comes last. The
    // empty piece after a final newline does not parse to an object and drops out here.
    QList<QJsonObject> objects;
    for (const QByteArray& line : output.split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            objects << document.object();
    }
    return objects;
}

// An object without a message_type reads as an empty string and so does not match a named type.
QList<QJsonObject> of_type(const QList<QJsonObject>& lines, const QString& type)
{
    QList<QJsonObject> matching;
    for (const QJsonObject& line : lines) {
        if (line.value("message_type").toString() == type)
            matching << line;
    }
    return matching;
}

void write_file(const QString& path, const QByteArray& content)
{
    // Missing parent folders are created first, and opening with WriteOnly empties an existing
    // file, so a list written by an earlier test does not linger.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray random_bytes(qsizetype size)
{
    // fillRange counts 32-bit words, not bytes: 40000 bytes are 10000 words. Pass sizes that are
    // multiples of four, so that the whole uninitialised buffer is filled.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

void set_general(const QString& key, const QString& value)
{
    // The value goes into the "general" section of the shared configuration and stays there for
    // later tests until it is set again.
    config().update_unsaved([&](IniDocument& document) { document.set("general", key, value); });
}

// Backs up the folder in full and reads the run to its end.
struct BackupOutcome {
    QList<QJsonObject> lines;
    // Stays at -1 until wait() has delivered the engine's own status, so an unfinished run cannot
    // pass for a success.
    int exit_code = -1;
};

BackupOutcome back_up(const ComputerRecord& computer, const QString& folder, const QString& log_file,
                      const QStringList& exclusions = {})
{
    // run_backup is given neither list as an argument; the folder and the patterns travel through
    // these two files. Both are therefore rewritten before the start, even when there are no
    // exclusions.
    write_file(INCLUSIONS_FILE_PATH(), folder.toUtf8() + '\n');
    write_file(EXCLUSIONS_FILE_PATH(), exclusions.join('\n').toUtf8() + '\n');
    BackupOutcome outcome;
    const std::unique_ptr<EngineProcess> child = run_backup(repository_of(computer), log_file);
    QByteArray output;
    // The output is drained until read_line() returns nothing, and only then is the exit code
    // collected. Each line gets its newline back because json_lines splits on it.
    while (const std::optional<QByteArray> line = child->read_line())
        output += *line + '\n';
    outcome.lines = json_lines(output);
    outcome.exit_code = child->wait();
    return outcome;
}

// The file list of a snapshot as the engine writes it, read to its end: the snapshot's own line
// first, then one line per node.
struct Listing {
    QList<QJsonObject> lines;
    int exit_code = -1;
};

// Unlike json_lines, this adds one entry per line read, so a line that is not a JSON object would
// show up as an empty object instead of vanishing from the count.
Listing list_files(const ComputerRecord& computer, const QString& snapshot_id)
{
    Listing listing;
    const std::unique_ptr<EngineProcess> child = start_listing_files(repository_of(computer), snapshot_id);
    while (const std::optional<QByteArray> line = child->read_line())
        listing.lines << QJsonDocument::fromJson(*line).object();
    listing.exit_code = child->wait();
    return listing;
}

QJsonArray snapshots_of(const ComputerRecord& computer)
{
    // Output that is not a JSON array yields an empty array here.
    const FinishedRun run = list_snapshots(repository_of(computer));
    return QJsonDocument::fromJson(run.standard_output).array();
}

QJsonArray keys_of(const ComputerRecord& computer)
{
    return QJsonDocument::fromJson(list_passwords(repository_of(computer)).standard_output).array();
}

QStringList restored_files(const QString& target)
{
    QStringList files;
    QDir root(target);
    // The walk is held in a std::function because a lambda cannot call itself by name otherwise.
    // Folders are entered but not listed, hidden entries are included, and paths are relative to
    // the target.
    std::function<void(const QString&)> walk = [&](const QString& folder) {
        for (const QFileInfo& entry :
             QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (entry.isDir())
                walk(entry.filePath());
            else
                files << root.relativeFilePath(entry.filePath());
        }
    };
    walk(target);
    // Directory order is not something to compare against, so the result is sorted and expected
    // lists must be sorted as well.
    files.sort();
    return files;
}

// Sets both access and modification time to now minus the given days; 60 days move them back by 60
// * 24 * 3600 = 5184000 seconds. Returns false when the times could not be changed.
bool set_age_in_days(const QString& path, int days)
{
    timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= static_cast<time_t>(days) * 24 * 3600;
    times[1] = times[0];
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and feeds a test from the slot of
// the same name ending in _data, once per row. The members above the slots are plain helpers and
// shared state. The service and the home exist only between initTestCase and cleanupTestCase.
class TestApiRestic : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ServiceComputers> service_;
    // Held by pointer so that initTestCase decides when it begins and cleanupTestCase can end it
    // after the service.
    std::unique_ptr<test::TempHome> home_;
    // Lives as long as the test object, so the identity is in place before initTestCase runs.
    const test::ScopedPlatformIdentity identity_{QStringLiteral("linux")};
    // Holds the source files for the backups; Qt deletes the folder when the test object is
    // destroyed.
    QTemporaryDir data_;
    // Numbers the computers, starting with computer-1, so that no two tests share a repository by
    // way of new_repository().
    int repositories_ = 0;

    ComputerRecord registered(const QString& name)
    {
        // A refusal gives a warning and a default record instead of stopping, because a helper
        // that returns a value cannot use QVERIFY. The test then fails at its own checks, with the
        // warning as the clue.
        const std::optional<ComputerRecord> computer = service_->register_computer(name);
        if (!computer)
            qWarning() << "the service refused to register" << name;
        return computer.value_or(ComputerRecord());
    }

    // A fresh, initialised repository for one test.
    ComputerRecord new_repository()
    {
        // With a new name for each call the repository starts without snapshots, which is why
        // tests can compare exact snapshot counts.
        const ComputerRecord computer = registered(QStringLiteral("computer-%1").arg(++repositories_));
        const FinishedRun run = init_repo(repository_of(computer));
        if (!run.succeeded())
            qWarning() << run.summary();
        return computer;
    }

    // The name may contain subfolders, as in "docs/letter.txt". Nothing is created here.
    QString data_folder(const QString& name) const { return data_.filePath(name); }

    // A backup of incompressible data under a tight upload limit: it runs long enough to be
    // stopped halfway.
    void prepare_slow_backup()
    {
        // Random bytes do not compress, so the full 3 MiB has to go out. At 64 KiB per second,
        // 3072 KiB take about 48 seconds, which leaves ample time to interrupt the run.
        write_file(data_folder("big/blob.bin"), random_bytes(3 * 1024 * 1024));
        write_file(INCLUSIONS_FILE_PATH(), data_folder("big").toUtf8() + '\n');
        write_file(EXCLUSIONS_FILE_PATH(), "");
        // The limit outlasts this helper; cleanup() lifts it again after the test.
        set_general("max_upload_kibs", "64");
    }

private slots:
    // A failed check in here makes Qt Test skip all the tests, so a missing engine or a service
    // that did not start is reported once, with its reason.
    void initTestCase()
    {
        QVERIFY2(QFileInfo(RESTIC_PATH()).isExecutable(), "run scripts/setup for this build folder first");
        home_ = std::make_unique<test::TempHome>();
        service_ = std::make_unique<test::ServiceComputers>();
        QVERIFY2(service_->error().isEmpty(), qPrintable(service_->error()));
        QDir().mkpath(LOGS_PATH());
        config().reset(IniDocument());
        // These are the values the tests count on. cleanup() restores only the upload limit; a
        // test that changes the cache settings has to put them back itself.
        set_general("max_upload_kibs", "0");
        set_general("use_cache", "True");
        set_general("num_backup_threads", "2");
        set_general("cache_ttl_in_days", "30");
        set_general("backup_connected_file_systems", "No");

        // The tests rely on these three files: a text of 10 bytes, a photo with a blank in its
        // name, and a file whose upper-case ending checks that "*.tmp" matches regardless of case.
        write_file(data_folder("docs/letter.txt"), "Dear Ann,\n");
        write_file(data_folder("docs/photos/beach one.jpg"), random_bytes(40000));
        write_file(data_folder("docs/scratch.TMP"), "scratch\n");
    }

    // Qt Test calls this after each test, and after each row of a table, even when a check failed.
    // A slow backup therefore cannot throttle the tests that follow.
    void cleanup() { set_general("max_upload_kibs", "0"); }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of initTestCase, so the home is still there while the
        // service shuts down.
        service_.reset();
        home_.reset();
    }

    void init_repo_creates_the_repository_once()
    {
        const ComputerRecord computer = registered("first-init");
        const FinishedRun first = init_repo(repository_of(computer));
        QVERIFY2(first.succeeded(), qPrintable(first.summary()));
        QVERIFY(first.standard_output.contains("created restic repository"));
        // Looks at the storage itself instead of trusting the engine's message: an initialised
        // repository has an object named config.
        QVERIFY(service_->repository_objects(computer).contains("config"));

        const FinishedRun second = init_repo(repository_of(computer));
        // Checked apart from the exit code, so that an engine that could not be launched is not
        // mistaken for one that refused.
        QVERIFY(second.started);
        QVERIFY(second.exit_code != 0);
        QVERIFY2(second.standard_error.contains("already"), second.standard_error.constData());
    }

    void wrong_credentials_fail_with_a_status_not_a_crash()
    {
        // Only this local copy is altered. The user name changes for every kind of storage, while
        // the secret exists only where the record points to object storage.
        ComputerRecord computer = registered("intruder");
        computer.restic_username = "mallory";
        if (auto* storage = std::get_if<ObjectStorage>(&computer.storage))
            storage->secret = "not-the-secret-of-this-key";
        const FinishedRun run = init_repo(repository_of(computer));
        QVERIFY(run.started);
        QVERIFY(run.exit_code != 0);
    }

    void backup_streams_json_lines_and_ends_with_a_summary()
    {
        const ComputerRecord computer = new_repository();
        const BackupOutcome outcome = back_up(computer, data_folder("docs"), home_->path() + "/backup.txt", {"*.tmp"});
        QCOMPARE(outcome.exit_code, 0);
        QVERIFY(!of_type(outcome.lines, "status").isEmpty());
        const QList<QJsonObject> summaries = of_type(outcome.lines, "summary");
        QCOMPARE(summaries.size(), 1);
        // Compares whole objects, so the summary must be the very last JSON line and nothing may
        // follow it.
        QCOMPARE(outcome.lines.last(), summaries.first());
        // The exclusions match without regard to case: scratch.TMP stays out.
        QCOMPARE(summaries.first().value("total_files_processed").toInt(), 2);
        // The photo's 40000 bytes and the letter's 10 add up to 40010, so the photo alone would
        // not be enough to pass.
        QVERIFY(summaries.first().value("total_bytes_processed").toInteger() > 40000);
    }

    // Each row names a folder to back up and a sibling that must stay out. For example, "star*"
    // read as a pattern would also match "starlight".
    void included_paths_are_read_literally_data()
    {
        QTest::addColumn<QString>("name");
        // A neighbour that the name would match if it were read as a pattern.
        QTest::addColumn<QString>("neighbour");
        QTest::newRow("brackets") << "more [1]"
                                  << "more 1";
        QTest::newRow("star") << "star*"
                              << "starlight";
        QTest::newRow("question mark") << "what?"
                                       << "whatX";
        // The C++ literal stands for a single backslash; taken as an escape character it would
        // turn the name into "backslash", the neighbour's.
        QTest::newRow("backslash") << "back\\slash"
                                   << "backslash";
        // A blank is no pattern character, so there is no neighbour to confuse it with; the empty
        // string makes the test skip creating one.
        QTest::newRow("blank") << "with blank" << QString();
    }
    void included_paths_are_read_literally()
    {
        QFETCH(QString, name);
        QFETCH(QString, neighbour);
        // The row's name is part of the path, which keeps the folders of one row out of the next.
        const QString parent = data_folder("literal-" + QString::fromLatin1(QTest::currentDataTag()));
        const QString folder = parent + '/' + name;
        write_file(folder + "/top.txt", "top\n");
        write_file(folder + "/inner [x]/deep*.txt", "deep\n");
        if (!neighbour.isEmpty())
            write_file(parent + '/' + neighbour + "/other.txt", "other\n");
        // Only the path is built. The folder is never created, so the inclusion file names
        // something that does not exist.
        const QString missing = parent + "/unplugged disk";
        const ComputerRecord computer = new_repository();

        write_file(INCLUSIONS_FILE_PATH(), (folder + '\n' + missing + '\n').toUtf8());
        write_file(EXCLUSIONS_FILE_PATH(), "");
        const QString log_file = home_->path() + "/backup-literal.txt";
        // Started directly instead of through back_up, which takes one folder and would overwrite
        // the two paths just written.
        const std::unique_ptr<EngineProcess> child = run_backup(repository_of(computer), log_file);
        QByteArray output;
        while (const std::optional<QByteArray> line = child->read_line())
            output += *line + '\n';
        QCOMPARE(child->wait(), 0);
        QCOMPARE(of_type(json_lines(output), "summary").size(), 1);

        const QString id = snapshots_of(computer).first().toObject().value("id").toString();
        const Listing listing = list_files(computer, id);
        QCOMPARE(listing.exit_code, 0);
        QStringList files;
        // The listing also holds the snapshot's own line and the folders. Keeping only nodes of
        // type "file" leaves exactly what can be compared with the files written above.
        for (const QJsonObject& node : listing.lines) {
            if (node.value("type").toString() == QLatin1String("file"))
                files << node.value("path").toString();
        }
        files.sort();
        QCOMPARE(files, (QStringList{folder + "/inner [x]/deep*.txt", folder + "/top.txt"}));
        // The engine skips what is missing, says so in the backup log and backs up the rest.
        QFile log(log_file);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY2(log.readAll().contains(missing.toUtf8()), "the missing path is named in the backup log");
    }

    void engine_errors_go_to_the_backup_log_file()
    {
        const ComputerRecord computer = new_repository();
        const QString log_file = home_->path() + "/backup-errors.txt";
        // One existing folder and one that is never created: the run has to end with 0 and still
        // name the absent path in its log.
        write_file(INCLUSIONS_FILE_PATH(), (data_folder("docs") + '\n' + data_folder("vanished") + '\n').toUtf8());
        write_file(EXCLUSIONS_FILE_PATH(), "");
        const std::unique_ptr<EngineProcess> child = run_backup(repository_of(computer), log_file);
        // The lines are of no interest here, but they are still read to the end before the exit
        // code is asked for.
        while (child->read_line()) { }
        QCOMPARE(child->wait(), 0);
        QFile log(log_file);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QVERIFY2(logged.contains(data_folder("vanished").toUtf8()), logged.constData());
    }

    void backup_can_be_terminated_from_another_thread()
    {
        const ComputerRecord computer = new_repository();
        prepare_slow_backup();

        // The mutex guards the four variables below, which both threads use. Checks that end the
        // test early belong in the main thread, not in the reader.
        std::mutex mutex;
        std::condition_variable first_line_seen;
        EngineProcess* running = nullptr;
        bool saw_line = false;
        QList<QJsonObject> lines;
        std::optional<int> exit_code;
        // The reading thread owns the child, as the backup thread does.
        std::thread reader([&] {
            const std::unique_ptr<EngineProcess> child
                = run_backup(repository_of(computer), home_->path() + "/backup.txt");
            {
                // The pointer is published before the first line is read. Whoever later sees
                // saw_line set under the mutex can therefore rely on it being filled in.
                std::lock_guard lock(mutex);
                running = child.get();
            }
            // read_line() runs without the mutex, which is taken only to store a line. Holding it
            // while waiting for output would keep the main thread from ever reaching terminate().
            while (const std::optional<QByteArray> line = child->read_line()) {
                std::lock_guard lock(mutex);
                lines << QJsonDocument::fromJson(*line).object();
                saw_line = true;
                first_line_seen.notify_all();
            }
            const int status = child->wait();
            std::lock_guard lock(mutex);
            exit_code = status;
            // Also set at the end, in case the child finishes without writing a line; the main
            // thread would otherwise wait forever.
            saw_line = true;
            first_line_seen.notify_all();
        });
        {
            std::unique_lock lock(mutex);
            // The predicate covers a line that arrived before this wait began as well as wake-ups
            // without cause.
            first_line_seen.wait(lock, [&] { return saw_line; });
            // An empty exit_code under the mutex means that the child still exists: the reader
            // must take the same mutex to store the code before it can leave and destroy the
            // child. That keeps the pointer valid for terminate() below.
            QVERIFY(!exit_code);
            running->terminate();
        }
        // After the join the reader is gone, so the results can be read without the mutex.
        reader.join();

        QVERIFY(exit_code.has_value());
        QVERIFY(*exit_code != 0);
        QVERIFY(!lines.isEmpty());
        QVERIFY(of_type(lines, "summary").isEmpty());
        // A stopped run must leave no snapshot behind, not even a partial one.
        QCOMPARE(snapshots_of(computer).size(), 0);
    }

    void snapshots_are_listed_and_tagged()
    {
        const ComputerRecord computer = new_repository();
        QCOMPARE(back_up(computer, data_folder("docs"), home_->path() + "/backup.txt").exit_code, 0);
        QJsonArray snapshots = snapshots_of(computer);
        QCOMPARE(snapshots.size(), 1);
        const QJsonObject snapshot = snapshots.first().toObject();
        QCOMPARE(snapshot.value("paths").toArray(), QJsonArray{data_folder("docs")});
        // The field is absent, not an empty array, until a tag is added.
        QVERIFY(!snapshot.contains("tags"));

        const FinishedRun tagged = add_tag(repository_of(computer), "initial", snapshot.value("id").toString());
        QVERIFY2(tagged.succeeded(), qPrintable(tagged.summary()));
        // Listed again because the earlier array is a copy from before the tagging.
        snapshots = snapshots_of(computer);
        QCOMPARE(snapshots.first().toObject().value("tags").toArray(), QJsonArray{"initial"});
    }

    void snapshots_listing_works_without_the_cache()
    {
        const ComputerRecord computer = new_repository();
        QCOMPARE(back_up(computer, data_folder("docs"), home_->path() + "/backup.txt").exit_code, 0);
        // The backup above ran with the cache on, so only the listing is tried without it.
        set_general("use_cache", "False");
        const FinishedRun run = list_snapshots(repository_of(computer));
        // Put back before the checks, since a failing QVERIFY returns at once and would leave the
        // cache off for later tests.
        set_general("use_cache", "True");
        QVERIFY(run.succeeded());
        QCOMPARE(QJsonDocument::fromJson(run.standard_output).array().size(), 1);
    }

    void files_of_a_snapshot_are_listed_one_per_line_data()
    {
        QTest::addColumn<QString>("use_cache");
        QTest::newRow("with the cache") << "True";
        QTest::newRow("without the cache") << "False";
    }
    void files_of_a_snapshot_are_listed_one_per_line()
    {
        QFETCH(QString, use_cache);
        const ComputerRecord computer = new_repository();
        QCOMPARE(back_up(computer, data_folder("docs"), home_->path() + "/backup.txt", {"*.tmp"}).exit_code, 0);
        const QString id = snapshots_of(computer).first().toObject().value("id").toString();

        set_general("use_cache", use_cache);
        const Listing listing = list_files(computer, id);
        set_general("use_cache", "True");
        QCOMPARE(listing.exit_code, 0);
        // More than the snapshot's line must be there, or mid(1) below would have no nodes to look
        // at.
        QVERIFY(listing.lines.size() > 1);
        QCOMPARE(listing.lines.first().value("struct_type").toString(), QStringLiteral("snapshot"));
        QStringList paths;
        // The first line describes the snapshot and is left out; the rest are nodes, folders among
        // them.
        for (const QJsonObject& node : listing.lines.mid(1))
            paths << node.value("path").toString();
        QVERIFY(paths.contains(data_folder("docs/letter.txt")));
        QVERIFY(paths.contains(data_folder("docs/photos/beach one.jpg")));
        QVERIFY(!paths.contains(data_folder("docs/scratch.TMP")));
    }

    void restore_brings_back_everything_or_the_included_paths_data()
    {
        QTest::addColumn<QStringList>("includes");
        QTest::addColumn<QStringList>("expected");
        // The engine rebuilds the absolute path beneath the target, while restored_files returns
        // relative paths. Dropping the leading slash makes them comparable: "/tmp/x/docs" becomes
        // "tmp/x/docs".
        const QString docs = data_folder("docs").mid(1);
        // An empty list of includes stands for the whole snapshot. Expected names are in sorted
        // order, as restored_files delivers them.
        QTest::newRow("everything") << QStringList()
                                    << QStringList{docs + "/letter.txt", docs + "/photos/beach one.jpg",
                                                   docs + "/scratch.TMP"};
        QTest::newRow("one file and one folder")
            << QStringList{data_folder("docs/letter.txt"), data_folder("docs/photos")}
            << QStringList{docs + "/letter.txt", docs + "/photos/beach one.jpg"};
    }
    void restore_brings_back_everything_or_the_included_paths()
    {
        QFETCH(QStringList, includes);
        QFETCH(QStringList, expected);
        const ComputerRecord computer = new_repository();
        QCOMPARE(back_up(computer, data_folder("docs"), home_->path() + "/backup.txt").exit_code, 0);
        const QString id = snapshots_of(computer).first().toObject().value("id").toString();
        // A new empty folder for each row, so files from the previous restore cannot make up for
        // missing ones.
        QTemporaryDir target;

        const std::unique_ptr<EngineProcess> child = run_restore(
            repository_of(computer), id, target.path(), RestoreFilter(includes), home_->path() + "/restore.txt");
        QList<QJsonObject> lines;
        while (const std::optional<QString> line = child->read_text_line()) {
            const QJsonDocument document = QJsonDocument::fromJson(line->toUtf8());
            if (document.isObject())
                lines << document.object();
        }
        QCOMPARE(child->wait(), 0);
        QCOMPARE(of_type(lines, "summary").size(), 1);
        QCOMPARE(restored_files(target.path()), expected);
        // Names alone do not prove a restore, so the letter's content is compared too; both rows
        // include it.
        QFile restored(target.filePath(data_folder("docs/letter.txt").mid(1)));
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), QByteArray("Dear Ann,\n"));
    }

    void forget_policy_keeps_the_ten_newest_and_the_tagged()
    {
        const ComputerRecord computer = new_repository();
        // Twelve snapshots are two more than the ten the policy keeps by age. The counter gives
        // each run different content to save.
        for (int run = 0; run < 12; ++run) {
            write_file(data_folder("changing/counter.txt"), QByteArray::number(run));
            QCOMPARE(back_up(computer, data_folder("changing"), home_->path() + "/backup.txt").exit_code, 0);
        }
        const QJsonArray before = snapshots_of(computer);
        QCOMPARE(before.size(), 12);
        // The list runs from oldest to newest, so index 1 is the oldest snapshot left untagged,
        // and the one the policy has to drop.
        const QString second_oldest = before.at(1).toObject().value("id").toString();
        QVERIFY(
            add_tag(repository_of(computer), "initial", before.at(0).toObject().value("id").toString()).succeeded());
        // Tagging rewrites the snapshot under a new id.
        QString oldest;
        // The id from before the tagging is no longer valid, so the snapshot is found again by its
        // tag.
        for (const QJsonValue& snapshot : snapshots_of(computer)) {
            if (snapshot.toObject().value("tags").toArray().contains(QJsonValue("initial")))
                oldest = snapshot.toObject().value("id").toString();
        }
        QVERIFY(!oldest.isEmpty());

        const FinishedRun forget = run_forget_snapshots_policy(repository_of(computer));
        QVERIFY(forget.succeeded());
        QStringList kept;
        for (const QJsonValue& snapshot : snapshots_of(computer))
            kept << snapshot.toObject().value("id").toString();
        // Ten newest plus the tagged oldest make 11 of 12; only the second oldest goes.
        QCOMPARE(kept.size(), 11);
        QVERIFY(kept.contains(oldest));
        QVERIFY(!kept.contains(second_oldest));

        // Runs after the forget, when the dropped snapshot has left data for it to deal with.
        const FinishedRun prune = run_prune(repository_of(computer));
        QVERIFY2(prune.succeeded(), qPrintable(prune.summary()));
        QVERIFY(!prune.standard_output.isEmpty());
    }

    // The cache folder is always made 60 days old and only the setting varies: 60 is beyond 30, so
    // it goes, and short of 90, so it stays.
    void cache_cleanup_removes_caches_older_than_the_setting_data()
    {
        QTest::addColumn<QString>("ttl_days");
        QTest::addColumn<bool>("removed");
        QTest::newRow("older than 30 days") << "30" << true;
        QTest::newRow("younger than 90 days") << "90" << false;
    }
    void cache_cleanup_removes_caches_older_than_the_setting()
    {
        QFETCH(QString, ttl_days);
        QFETCH(bool, removed);
        const ComputerRecord computer = new_repository();
        // Sixty-four hexadecimal digits are the form of a repository id, by which the engine names
        // its cache folders; a folder named otherwise would not be taken for a cache.
        const QString stale = QDir(CACHE_PATH()).filePath(QString(64, QLatin1Char('a')));
        QVERIFY(QDir().mkpath(stale));
        QVERIFY(set_age_in_days(stale, 60));
        set_general("cache_ttl_in_days", ttl_days);
        const FinishedRun run = run_cache_cleanup(repository_of(computer));
        set_general("cache_ttl_in_days", "30");
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(!QFileInfo::exists(stale), removed);
        // Where the cache was meant to survive, it is removed by hand so that the next test does
        // not find it.
        QDir(stale).removeRecursively();
    }

    void unlock_removes_every_lock()
    {
        const ComputerRecord computer = new_repository();
        {
            // A lock left behind by an engine that vanished: one changing the key holds the
            // exclusive lock while it waits for the new password, and is killed there.
            QProcess holder;
            // The bare process gets the repository and its credentials through the same
            // environment as the engine's regular runs.
            holder.setProcessEnvironment(_get_restic_env(repository_of(computer)));
            holder.setStandardOutputFile(QProcess::nullDevice());
            holder.start(RESTIC_PATH(), {QStringLiteral("key"), QStringLiteral("passwd")});
            QVERIFY(holder.waitForStarted());
            // The lock appears only some time after the start, so the storage is polled for up to
            // 60 seconds. Killing earlier could leave no lock to remove.
            QTRY_VERIFY_WITH_TIMEOUT(!service_->locks_of(computer).isEmpty(), 60000);
            // kill() gives the process no chance to tidy up, which is what leaves the lock in
            // storage.
            holder.kill();
            holder.waitForFinished();
        }
        // Confirms that the lock outlived its owner; without this, the check after the unlock
        // would prove nothing.
        QVERIFY(!service_->locks_of(computer).isEmpty());

        const FinishedRun run = unlock_repo(repository_of(computer));
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(service_->locks_of(computer), QStringList());
    }

    void a_child_dropped_while_running_ends_and_releases_its_lock()
    {
        const ComputerRecord computer = new_repository();
        prepare_slow_backup();
        {
            // The child is dropped at the end of this block without wait() or terminate(), so its
            // destructor alone has to end the engine.
            const std::unique_ptr<EngineProcess> child
                = run_backup(repository_of(computer), home_->path() + "/backup.txt");
            QVERIFY(child->read_line().has_value());
            // A lock must have been seen while the engine ran, or its absence afterwards would say
            // nothing about release.
            QTRY_VERIFY(!service_->locks_of(computer).isEmpty());
        }
        // Killed outright, the engine would have left its lock behind.
        QCOMPARE(service_->locks_of(computer), QStringList());
        QCOMPARE(snapshots_of(computer).size(), 0);
    }

    void passwords_are_added_listed_and_removed()
    {
        const ComputerRecord computer = new_repository();
        // Remembers the one key made by the initialisation, so that the new key can be told apart
        // by its id.
        const QJsonArray initial_keys = keys_of(computer);
        QCOMPARE(initial_keys.size(), 1);

        QTemporaryDir private_folder;
        const QString password_file = private_folder.filePath("new-password");
        write_file(password_file, "the new password");
        // The file holds a password in plain text, so only its owner may read or write it.
        QFile(password_file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const FinishedRun added_run = add_password(repository_of(computer), password_file);
        QVERIFY2(added_run.succeeded(), qPrintable(added_run.summary()));
        QVERIFY2(added_run.standard_output.contains("saved new key"), added_run.standard_output.constData());

        const QJsonArray keys = keys_of(computer);
        QCOMPARE(keys.size(), 2);
        QString added;
        for (const QJsonValue& key : keys) {
            if (key.toObject().value("id") != initial_keys.first().toObject().value("id"))
                added = key.toObject().value("id").toString();
        }
        QVERIFY(!added.isEmpty());
        QVERIFY(keys.at(0).toObject().contains("created"));

        const FinishedRun removed = delete_password_by_key(repository_of(computer), added);
        QVERIFY2(removed.succeeded(), qPrintable(removed.summary()));
        const QJsonArray remaining = keys_of(computer);
        QCOMPARE(remaining.size(), 1);
        // A count of one is not enough: the key that remains must be the original, not the added
        // one.
        QCOMPARE(remaining.first().toObject().value("id"), initial_keys.first().toObject().value("id"));

        // Removing a key that is not there is the engine's failure, and the caller learns of it.
        QVERIFY(!delete_password_by_key(repository_of(computer), added).succeeded());
    }

    // The password change removes the record's key with the repository opened by the new one.
    void another_repository_password_opens_the_repository_and_removes_the_old_key()
    {
        const ComputerRecord computer = new_repository();
        const QString original = keys_of(computer).first().toObject().value("id").toString();
        QTemporaryDir private_folder;
        const QString password_file = private_folder.filePath("password.txt");
        write_file(password_file, "the new password");
        QVERIFY(add_password(repository_of(computer), password_file).succeeded());

        // First shows that the given password really decides whether the repository opens;
        // otherwise the success with the new one would mean little.
        QVERIFY(!list_passwords(opened_with(repository_of(computer), RepositoryPassword{"not a key"})).succeeded());
        const Repository new_key = opened_with(repository_of(computer), RepositoryPassword{"the new password"});
        const FinishedRun listed = list_passwords(new_key);
        QVERIFY2(listed.succeeded(), qPrintable(listed.summary()));
        QString current;
        for (const QJsonValue& key : QJsonDocument::fromJson(listed.standard_output).array()) {
            // The engine marks the key that opened the repository as current. Opened with the new
            // password, that has to be a key other than the original.
            if (key.toObject().value("current").toBool())
                current = key.toObject().value("id").toString();
        }
        QVERIFY(!current.isEmpty() && current != original);

        // The engine will not remove the key it opened the repository with.
        QVERIFY(!delete_password_by_key(new_key, current).succeeded());
        const FinishedRun removed = delete_password_by_key(new_key, original);
        QVERIFY2(removed.succeeded(), qPrintable(removed.summary()));
        // The record still carries the old password, whose key has just been removed, so it no
        // longer opens the repository while new_key does.
        QVERIFY(!list_passwords(repository_of(computer)).succeeded());
        QCOMPARE(QJsonDocument::fromJson(list_passwords(new_key).standard_output).array().size(), 1);
    }
};

// Supplies a main() with an event loop but no display. The include after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestApiRestic)
#include "tst_apirestic.moc"
