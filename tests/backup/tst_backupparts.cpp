/*
 * Feeds fixed inputs to the pure parts of a backup and compares what comes back: the reason for a
 * full pass, the snapshot tags still to set, the reading of engine progress lines, the selection
 * list file, missing inclusions and the maintenance date. Most tests come in pairs, where the slot
 * ending in `_data` fills a table and its partner runs once for each row, fetching the columns by
 * name. JSON is written as text in the rows and parsed by two small helpers. Every date is passed
 * in as a value, so no result depends on the day the tests run.
 */
#include "backup/backuperrors.h"
#include "backup/backupprogress.h"
#include "backup/fullpassrule.h"
#include "backup/maintenanceschedule.h"
#include "backup/selectionfiles.h"
#include "backup/snapshottagging.h"
#include "core/jsonobjects.h"
#include "core/settinglist.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace corvantis;

// Lets these types travel through QTest columns, which store their values by metatype. The macro
// specialises a Qt template, so it has to stand outside any namespace and name the types in full.
Q_DECLARE_METATYPE(QList<corvantis::SnapshotTag>)
Q_DECLARE_METATYPE(corvantis::PassFacts)

namespace {

QJsonArray snapshots(const QByteArray& json)
{
    // Text that does not parse gives an empty array here without any message, so a typo in a row's
    // JSON shows up only as a wrong result.
    return QJsonDocument::fromJson(json).array();
}

QJsonObject line(const QByteArray& json)
{
    // As with the arrays, broken JSON turns into an empty object. The rows about malformed
    // progress must therefore be valid JSON whose members are wrong, or they would test something
    // else.
    return QJsonDocument::fromJson(json).object();
}

}  // namespace

// Qt Test finds the private slots through the meta-object and pairs a test with its table purely
// by name. Renaming one slot of a pair without the other leaves the test without its rows, and
// QFETCH then has nothing to fetch.
class TestBackupParts : public QObject {
    Q_OBJECT
private slots:
    // Only a quiet watch over the same selection, since a full backup less than a day old and with
    // no sleep since, spares the engine; each doubt runs it, and the first one found is named.
    void a_pass_goes_without_the_engine_only_when_nothing_can_have_changed_data()
    {
        QTest::addColumn<PassFacts>("facts");
        QTest::addColumn<QString>("reason");
        const QDateTime base(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC);
        // The one state that spares the engine: a full backup at 9:00, now 10:00, the same
        // selection and a quiet watch. The other rows change this state, so a row's reason comes
        // from its change alone.
        PassFacts quiet;
        quiet.last_full_backup = base;
        quiet.now = base.addSecs(3600);
        quiet.same_selection = true;
        quiet.watch = {FolderWatch::State::Quiet, {}};
        // Works on a copy, so a change made for one row never reaches the next.
        const auto with = [&quiet](const std::function<void(PassFacts&)>& change) {
            PassFacts facts = quiet;
            change(facts);
            return facts;
        };
        QTest::newRow("quiet for an hour") << quiet << QString();
        // This row and the next fix the limit from both sides: one second short of
        // FULL_PASS_EVERY_SECONDS still spares the engine, and reaching it exactly makes the
        // backup due.
        QTest::newRow("quiet for a day less a second")
            << with([&](PassFacts& f) { f.now = base.addSecs(FULL_PASS_EVERY_SECONDS - 1); }) << QString();
        QTest::newRow("quiet for a day") << with([&](PassFacts& f) { f.now = base.addSecs(FULL_PASS_EVERY_SECONDS); })
                                         << "the daily full backup is due";
        // Now lies 60 seconds before the last full backup. A negative age says nothing about how
        // old the backup is, so it counts as due and not as very fresh.
        QTest::newRow("clock set back") << with([&](PassFacts& f) { f.now = base.addSecs(-60); })
                                        << "the daily full backup is due";
        QTest::newRow("Backup Now") << with([](PassFacts& f) { f.forced = true; }) << "the person asked for it";
        QTest::newRow("no full backup yet")
            << with([](PassFacts& f) { f.last_full_backup.reset(); }) << "no full backup yet since the program started";
        QTest::newRow("a sleep") << with([](PassFacts& f) { f.slept = true; })
                                 << "the computer slept since the last backup";
        QTest::newRow("another selection")
            << with([](PassFacts& f) { f.same_selection = false; }) << "the selection changed";
        // The second member of the watch carries the detail, here the changed path, and it ends up
        // in the reason's text.
        QTest::newRow("a change") << with([](PassFacts& f) {
            f.watch = {FolderWatch::State::Changed, "/home/p/docs"};
        }) << "a change in /home/p/docs";
        QTest::newRow("an overflow") << with([](PassFacts& f) {
            f.watch = {FolderWatch::State::Overflowed, {}};
        }) << "more changes than the watch could follow";
        QTest::newRow("cannot be watched") << with([](PassFacts& f) {
            f.watch = {FolderWatch::State::Unwatchable, "/mnt/share is remote"};
        }) << "the selection cannot be watched: /mnt/share is remote";
        // A value-initialized watch must not pass for a quiet one: without a watch, changes could
        // go unseen.
        QTest::newRow("not watched") << with([](PassFacts& f) { f.watch = {}; }) << "the selection is not watched";
        // Three reasons hold at once here, and the person's request has to win over the sleep and
        // the changed path.
        QTest::newRow("Backup Now comes first") << with([](PassFacts& f) {
            f.forced = true;
            f.slept = true;
            f.watch = {FolderWatch::State::Changed, "/x"};
        }) << "the person asked for it";
    }
    void a_pass_goes_without_the_engine_only_when_nothing_can_have_changed()
    {
        QFETCH(PassFacts, facts);
        QFETCH(QString, reason);
        // No reason is folded into an empty text, so one string column serves both outcomes; an
        // empty expectation means that the engine is spared.
        QCOMPARE(full_pass_reason(facts).value_or(QString()), reason);
    }

    void tags_follow_the_paths_each_snapshot_brings_data()
    {
        QTest::addColumn<QJsonArray>("list");
        QTest::addColumn<QList<SnapshotTag>>("expected");
        // Snapshot a is the first with paths and gets "initial", b brings nothing new and gets no
        // tag, and c adds /b and gets "paths_change".
        QTest::newRow("same paths, then one more")
            << snapshots(R"([{"id":"a","paths":["/a"]},{"id":"b","paths":["/a"]},{"id":"c","paths":["/a","/b"]}])")
            << QList<SnapshotTag>{{"a", "initial"}, {"c", "paths_change"}};
        // A snapshot without paths does not use up "initial"; the tag goes to the first one that
        // has a path.
        QTest::newRow("no paths first") << snapshots(R"([{"id":"a","paths":[]},{"id":"b","paths":["/a"]}])")
                                        << QList<SnapshotTag>{{"b", "initial"}};
        // Dropping /a in b is no change worth a tag, since /b was seen before. Only c, with the
        // new path /c, gets one.
        QTest::newRow("a path seen before, then a new one")
            << snapshots(R"([{"id":"a","paths":["/a","/b"]},{"id":"b","paths":["/b"]},{"id":"c","paths":["/c"]}])")
            << QList<SnapshotTag>{{"a", "initial"}, {"c", "paths_change"}};
        // The result lists only what is still to be set, so a repository whose tags are complete
        // yields nothing to do.
        QTest::newRow("tags already there") << snapshots(
            R"([{"id":"a","paths":["/a"],"tags":["initial"]},{"id":"b","paths":["/b"],"tags":["paths_change"]}])")
                                            << QList<SnapshotTag>{};
        // The check is for the very tag that is due: another tag on the snapshot does not stand in
        // for "initial".
        QTest::newRow("carrying only the other tag")
            << snapshots(R"([{"id":"a","paths":["/a"],"tags":["paths_change"]}])")
            << QList<SnapshotTag>{{"a", "initial"}};
        QTest::newRow("without a paths member")
            << snapshots(R"([{"id":"a"},{"id":"b","paths":["/a"]}])") << QList<SnapshotTag>{{"b", "initial"}};
        // Paths are not normalized, so /a and /a/ count as two different paths and the second one
        // is a change.
        QTest::newRow("paths compare as exact texts")
            << snapshots(R"([{"id":"a","paths":["/a"]},{"id":"b","paths":["/a/"]}])")
            << QList<SnapshotTag>{{"a", "initial"}, {"b", "paths_change"}};
        QTest::newRow("empty list") << QJsonArray() << QList<SnapshotTag>{};
    }
    void tags_follow_the_paths_each_snapshot_brings()
    {
        QFETCH(QJsonArray, list);
        QFETCH(QList<SnapshotTag>, expected);
        QCOMPARE(missing_snapshot_tags(*json_objects(QJsonValue(list))), expected);
    }

    void progress_lines_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("finished");
        // Sizes use steps of 1024, so 1536 bytes read as 1.50 KB. Of several current files the
        // first is shown, without its folder.
        QTest::newRow("status line") << QByteArray(
            R"({"message_type":"status","percent_done":0.5,"files_done":1234,"bytes_done":1536,"current_files":["/home/a/x.txt","/home/a/y"]})")
                                     << false << "1,234 files / 1.50 KB"
                                     << "Processing x.txt" << false;
        // A percent sign in a file name comes out doubled in the status text.
        QTest::newRow("percent in the name")
            << QByteArray(R"({"message_type":"status","current_files":["/d/100%.txt"]})") << false << ""
            << "Processing 100%%.txt" << false;
        // The raw string keeps both backslashes of each pair and JSON decoding makes them one, so
        // the reader sees C:\Users\ann\a.doc and cuts at the last backslash.
        QTest::newRow("windows separators")
            << QByteArray(R"({"message_type":"status","current_files":["C:\\Users\\ann\\a.doc"]})") << true << ""
            << "Processing a.doc" << false;
        // With the windows flag off a backslash does not separate folders, so the name after the
        // last slash is a\b.
        QTest::newRow("backslash elsewhere is part of the name")
            << QByteArray(R"({"current_files":["/d/a\\b"]})") << false << ""
            << "Processing a\\b" << false;
        QTest::newRow("no counts") << QByteArray(R"({"message_type":"status","percent_done":0.1})") << false << ""
                                   << "" << false;
        // A summary carries its counts under other member names than a status line. It also
        // empties the status text and is the only row that reports the pass as finished.
        QTest::newRow("summary") << QByteArray(
            R"({"message_type":"summary","total_files_processed":7,"total_bytes_processed":2048,"data_added":1})")
                                 << false << "7 files / 2.00 KB"
                                 << "" << true;
    }
    void progress_lines()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, windows);
        QFETCH(QString, selected);
        QFETCH(QString, status);
        QFETCH(bool, finished);
        // 3 and 4 are the counts from earlier lines. Rows without counts of their own still expect
        // an empty text, so carried counts must not be formatted as if this line had brought them.
        const BackupProgress progress = read_backup_progress(line(json), 3, 4, windows);
        QCOMPARE(progress.selected_files, selected);
        QCOMPARE(progress.current_status, status);
        QCOMPARE(progress.finished, finished);
    }

    // The share counts only beside a time left: before its scan has counted everything the engine
    // names no time, and its share is of what it has counted so far.
    void share_and_time_left_data()
    {
        // -1 in either column stands for an absent value, because zero could be a real share or a
        // real time.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("share");
        QTest::addColumn<int>("seconds");
        QTest::newRow("scan finished") << QByteArray(
            R"({"message_type":"status","percent_done":0.41,"seconds_remaining":7260})")
                                       << 0.41 << 7260;
        QTest::newRow("still counting") << QByteArray(R"({"message_type":"status","percent_done":0.9})") << -1.0 << -1;
        // The exception to the rule above: no time is named, but bytes_done has reached
        // total_bytes, so the share of 1 is kept.
        QTest::newRow("everything read, the last data going up")
            << QByteArray(R"({"message_type":"status","percent_done":1,"total_bytes":9,"bytes_done":9})") << 1.0 << -1;
        QTest::newRow("nearly done, a second left")
            << QByteArray(R"({"message_type":"status","percent_done":0.999,"seconds_remaining":1})") << 0.999 << 1;
        // A share outside the range takes the valid time of 3 seconds down with it; the two are
        // reported together or not at all.
        QTest::newRow("a share above the whole")
            << QByteArray(R"({"message_type":"status","percent_done":1.5,"seconds_remaining":3})") << -1.0 << -1;
        // An unusable time drops both values but raises no error, unlike an unusable count, which
        // throws.
        QTest::newRow("a time as text") << QByteArray(
            R"({"message_type":"status","percent_done":0.2,"seconds_remaining":"soon"})")
                                        << -1.0 << -1;
        QTest::newRow("a negative time") << QByteArray(
            R"({"message_type":"status","percent_done":0.2,"seconds_remaining":-4})")
                                         << -1.0 << -1;
    }
    void share_and_time_left()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, share);
        QFETCH(int, seconds);
        const PassProgress pass = read_backup_progress(line(json), std::nullopt, std::nullopt, false).pass;
        // Holds for every row: a line whose share and time are dropped still tells that a pass is
        // running.
        QVERIFY(pass.running);
        QCOMPARE(pass.share_done, share < 0 ? std::nullopt : std::optional<double>(share));
        QCOMPARE(pass.time_left,
                 seconds < 0 ? std::nullopt : std::optional<std::chrono::seconds>(std::chrono::seconds(seconds)));
    }

    void counts_carry_over_lines_without_them()
    {
        // The line names only a file, so the 10 and 20 handed in come back unchanged. Without this
        // the counts would vanish between two status lines that carry them.
        const BackupProgress progress = read_backup_progress(line(R"({"current_files":["/a"]})"), 10, 20, false);
        QCOMPARE(progress.files_done, std::optional<qint64>(10));
        QCOMPARE(progress.bytes_done, std::optional<qint64>(20));
    }

    void malformed_progress_is_an_error_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("text count") << QByteArray(R"({"files_done":"many","bytes_done":1})");
        QTest::newRow("fraction") << QByteArray(R"({"files_done":1.5,"bytes_done":1})");
        // A list that is present but empty is an error, while a line with no list at all is
        // accepted and simply gives no status text.
        QTest::newRow("empty file list") << QByteArray(R"({"current_files":[]})");
        // A status line may leave its counts out, but a summary may not.
        QTest::newRow("summary without totals") << QByteArray(R"({"message_type":"summary"})");
    }
    void malformed_progress_is_an_error()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(CycleError, read_backup_progress(line(json), std::nullopt, std::nullopt, false));
    }

    // From the stored list in config.ini to the engine's list file.
    void selection_files_keep_every_entry_data()
    {
        QTest::addColumn<QString>("joined");
        QTest::addColumn<QString>("line_end");
        QTest::addColumn<QString>("content");
        // An empty selection still gives a single line end and not an empty file.
        QTest::newRow("empty") << ""
                               << "\n"
                               << "\n";
        QTest::newRow("two paths") << "/a,/b"
                                   << "\n"
                                   << "/a\n/b\n";
        // Blanks around a comma are not trimmed, as a path may begin with one: the second entry is
        // " /b".
        QTest::newRow("blank after comma stays") << "/a, /b"
                                                 << "\n"
                                                 << "/a\n /b\n";
        QTest::newRow("windows line ends") << "C:/,*.tmp"
                                           << "\r\n"
                                           << "C:/\r\n*.tmp\r\n";
        QTest::newRow("empty entries left out") << "/a,,/b"
                                                << "\n"
                                                << "/a\n/b\n";
        // Quotes keep a comma or a trailing blank inside an entry and are themselves removed, so
        // three entries come out of this text and not four.
        QTest::newRow("a comma and blanks inside a name stay") << "\"/data/Photos, 2020\",\"/data/trailing \",/b"
                                                               << "\n"
                                                               << "/data/Photos, 2020\n/data/trailing \n/b\n";
    }
    void selection_files_keep_every_entry()
    {
        QFETCH(QString, joined);
        QFETCH(QString, line_end);
        QFETCH(QString, content);
        // Runs the split and the writing together, since an entry lost or altered in either step
        // would change what gets backed up.
        QCOMPARE(selection_file_content(split_setting_list(joined), line_end), content);
    }

    void missing_inclusions_are_named_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("missing");
        // The brackets belong to the name. Read as a wildcard, "file [1].txt" would match "file
        // 1.txt" and the existing file would be reported as missing.
        QTest::newRow("all there") << QStringList{"folder", "folder/file [1].txt"} << QStringList{};
        QTest::newRow("a removed folder") << QStringList{"folder", "removed"} << QStringList{"removed"};
        QTest::newRow("empty list") << QStringList{} << QStringList{};
        QTest::newRow("a blank in front of a name") << QStringList{"folder", " folder"} << QStringList{" folder"};
        // The link itself exists even though its target does not, so it is not missing. A plain
        // QFile::exists follows links and would say otherwise.
        QTest::newRow("dangling link") << QStringList{"dangling"} << QStringList{};
    }
    void missing_inclusions_are_named()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, missing);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("folder"));
        QFile file(root.filePath("folder/file [1].txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // "gone" is never created, which leaves the link pointing at nothing.
        QVERIFY(QFile::link(root.filePath("gone"), root.filePath("dangling")));
        // Puts the names of a row under the temporary folder. A leading blank moves to the front
        // of the whole path, so " folder" becomes a blank followed by the full path of "folder",
        // which does not exist although the path without the blank does.
        const auto absolute = [&root](const QStringList& names) {
            QStringList paths;
            for (const QString& name : names)
                paths << (name.isEmpty()             ? name
                              : name.startsWith(' ') ? ' ' + root.filePath(name.mid(1))
                                                     : root.filePath(name));
            return paths;
        };
        QCOMPARE(missing_inclusions(absolute(pieces)), absolute(missing));
    }

    void maintenance_due_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("due");
        // Today is fixed at 2026-12-15. December 8 plus 7 days is exactly today, which is already
        // due; December 9 plus 7 is the 16th, which is not.
        QTest::newRow("seven days ago") << 7 << "2026-12-08" << true;
        QTest::newRow("six days ago") << 7 << "2026-12-09" << false;
        QTest::newRow("long ago") << 7 << "2025-01-01" << true;
        // A last run in the future is not due, the opposite of how the full backup rule treats a
        // clock that was set back.
        QTest::newRow("in the future") << 7 << "2027-01-01" << false;
        QTest::newRow("zero interval today") << 0 << "2026-12-15" << true;
    }
    void maintenance_due()
    {
        QFETCH(int, interval);
        QFETCH(QString, date);
        QFETCH(bool, due);
        // The namespace has to be spelled out: inside the class the plain name finds the test
        // slot, which hides the free function.
        QCOMPARE(corvantis::maintenance_due(interval, date, QDate(2026, 12, 15)), due);
    }

    void unreadable_maintenance_settings_are_errors()
    {
        // A missing interval and a date that is not in ISO form both throw, so a damaged setting
        // is neither taken as due nor as not due.
        QVERIFY_THROWS_EXCEPTION(CycleError,
                                 corvantis::maintenance_due(std::nullopt, "2026-12-08", QDate(2026, 12, 15)));
        QVERIFY_THROWS_EXCEPTION(CycleError, corvantis::maintenance_due(7, "08.12.2026", QDate(2026, 12, 15)));
    }
};

// Runs on a QCoreApplication, so the tests need no display. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBackupParts)
#include "tst_backupparts.moc"
