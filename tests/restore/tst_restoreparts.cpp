/*
 * Checks, one small function at a time, the steps around a restore: showing backup times, reading
 * progress, sorting snapshots, tracing the versions of a file, caching folder maps, finding the
 * restored place and reading a preview. A slot whose name ends in _data fills a table, and the
 * slot of the same name without that ending runs once for each row and fetches its columns; the
 * remaining slots carry their own input. The engine's output is written here as JSON text, and
 * folder maps come from map_of. The class has no fields, so no slot depends on another having run.
 */
#include "restore/backuptime.h"
#include "restore/fileversions.h"
#include "restore/recentfoldermaps.h"
#include "restore/restorepreview.h"
#include "restore/restoreprogress.h"
#include "restore/restoresearch.h"
#include "restore/restoretarget.h"
#include "restore/snapshotsthread.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;

namespace {

// Wraps each path in the JSON line of a listing and lets prepare_lazy_tree build the map. The path
// goes in unescaped, so it must hold no quote or backslash, and the result is dereferenced at
// once, so the lines must be ones that function accepts.
std::shared_ptr<const FolderMap> map_of(const QStringList& paths)
{
    QStringList lines;
    for (const QString& path : paths)
        lines << QStringLiteral("{\"path\":\"%1\"}").arg(path);
    return std::make_shared<const FolderMap>(*prepare_lazy_tree(lines));
}

}  // namespace

class TestRestoreParts : public QObject {
    Q_OBJECT
private slots:
    void backup_times_read_as_stated_in_the_chosen_language_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        // The fraction of a second is dropped and the +01:00 is not applied: 20:07:09 reads as
        // 8:07:09 PM wherever the test runs.
        QTest::newRow("afternoon") << "2026-12-15T20:07:09.536370943+01:00"
                                   << "en"
                                   << "Dec 15 2026, 8:07:09 PM";
        // Hour 00 reads as 12 AM. Converted to a zone west of UTC, this time would fall on the
        // last day of February.
        QTest::newRow("just after midnight, no zone conversion") << "2026-03-01T00:05:00.1Z"
                                                                 << "en"
                                                                 << "Mar 1 2026, 12:05:00 AM";
        QTest::newRow("noon") << "2026-07-04T12:00:00-07:00"
                              << "en"
                              << "Jul 4 2026, 12:00:00 PM";
        // Central European clocks jump from 2:00 to 3:00 on this date, so a date-time built in
        // such a local zone could not hold 2:30 and might shift it.
        QTest::newRow("a local daylight-saving gap is just a time") << "2026-03-29T02:30:00+01:00"
                                                                    << "en"
                                                                    << "Mar 29 2026, 2:30:00 AM";
        // The month's name and the 24-hour clock follow the language, while the order of month,
        // day and year stays the same as in English.
        QTest::newRow("German month") << "2026-12-15T09:00:00Z"
                                      << "de"
                                      << "Dez. 15 2026, 09:00:00";
        QTest::newRow("unreadable stays as it is") << "yesterday"
                                                   << "en"
                                                   << "yesterday";
    }
    void backup_times_read_as_stated_in_the_chosen_language()
    {
        QFETCH(QString, time);
        QFETCH(QString, language);
        QFETCH(QString, shown);
        QCOMPARE(backup_time_text(time, QLocale(language)), shown);
    }

    void restore_output_lines_give_progress_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("progress");
        // The engine gives a fraction from 0 to 1 and the text is a percentage with two decimals,
        // so 0.123456 in the next row becomes 12.3456 and then 12.35.
        QTest::newRow("half") << QByteArray(R"({"message_type":"status","percent_done":0.5})") << "50.00";
        QTest::newRow("rounded to two decimals")
            << QByteArray(R"({"message_type":"status","percent_done":0.123456})") << "12.35";
        // A status line without a percentage still counts as progress, at zero, unlike the verbose
        // and plain lines below, which give none.
        QTest::newRow("no percentage yet") << QByteArray(R"({"message_type":"status"})") << "0.00";
        // The type of the line decides here: read by its percentage alone, this one would give
        // 20.00.
        QTest::newRow("the summary is the end")
            << QByteArray(R"({"message_type":"summary","percent_done":0.2})") << "100.00";
        QTest::newRow("a verbose line") << QByteArray(R"({"message_type":"verbose_status","item":"/a"})") << QString();
        QTest::newRow("plain text") << QByteArray("restoring <Snapshot> to /tmp") << QString();
    }
    void restore_output_lines_give_progress()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, progress);
        // Text that is not JSON parses to an empty object. No progress becomes a null string
        // through value_or, and QString compares null and empty as equal, so the rows with
        // QString() stand for "no value".
        QCOMPARE(restore_progress_text(QJsonDocument::fromJson(line).object()).value_or(QString()), progress);
    }

    void snapshots_are_listed_newest_first_keeping_the_order_of_equal_times()
    {
        // "a" and "c" have the same time and "a" is listed first, so it must stay first. Sorting
        // oldest first and then reversing the list would give "c" before "a".
        const QByteArray listing = R"([{"id":"a","time":"2026-12-01T10:00:00Z"},
                                       {"id":"b","time":"2026-12-03T10:00:00Z"},
                                       {"id":"c","time":"2026-12-01T10:00:00Z"},
                                       {"id":"d","time":"2026-12-02T10:00:00Z"}])";
        const std::optional<QList<QJsonObject>> sorted = sorted_snapshots(listing);
        QVERIFY(sorted);
        QStringList ids;
        for (const QJsonObject& snapshot : *sorted)
            ids << snapshot.value("id").toString();
        QCOMPARE(ids, (QStringList{"b", "d", "a", "c"}));
        // The fallback list holds one empty object, so a missing result cannot pass for the empty
        // list that is expected here.
        QCOMPARE(sorted_snapshots("[]").value_or(QList<QJsonObject>{{}}), QList<QJsonObject>());
        // An empty array is a valid listing of no snapshots; an object, an array holding something
        // other than objects, and text that is not JSON give no list at all.
        QCOMPARE(sorted_snapshots("{}"), std::nullopt);
        QCOMPARE(sorted_snapshots("[1]"), std::nullopt);
        QCOMPARE(sorted_snapshots("not json"), std::nullopt);
    }

    // Follows one file through seven backups, given newest first, each with its id, time and tree.
    // The first half leaves the trees empty; the second gives the same history with trees and
    // expects the same versions.
    void versions_collapse_unchanged_backups_and_mark_missing_ones()
    {
        // The trees of these backups are not known.
        const QList<BackupOfFile> backups{{"f", "Fri", {}}, {"e", "Thu", {}}, {"d", "Wed", {}}, {"c", "Tue", {}},
                                          {"b", "Mon", {}}, {"a", "Sun", {}}, {"z", "Sat", {}}};
        // Makes one backup's part of the answer. The second match lies below the path asked for
        // and must not be taken for the file itself. The size fills %1 first, then the call with
        // two strings fills %2 with the time and %3 with the snapshot.
        auto found = [](const char* snapshot, int size, const char* modified) {
            return QStringLiteral("{\"matches\":[{\"path\":\"/d/f\",\"size\":%1,\"mtime\":\"%2\"},"
                                  "{\"path\":\"/d/f/below\",\"size\":1,\"mtime\":\"x\"}],"
                                  "\"hits\":2,\"snapshot\":\"%3\"}")
                .arg(size)
                .arg(QString::fromLatin1(modified), QString::fromLatin1(snapshot));
        };
        // Not yet in "z"; "a" and "b" alike, "c" and "d" alike, "e" changed, gone in "f".
        const QByteArray answer = ('['
                                   + QStringList{found("e", 3, "t3"), found("d", 2, "t2"), found("c", 2, "t2"),
                                                 found("b", 1, "t1"), found("a", 1, "t1")}
                                         .join(',')
                                   + ']')
                                      .toUtf8();
        const std::optional<QList<FileVersion>> versions = file_versions(backups, {answer}, "/d/f");
        QVERIFY(versions);
        // Equal size and time in neighbouring backups fold into the newest of them: "d" and "c"
        // become "d" with a count of 2, "b" and "a" become "b" with 2. "f" is newer than the last
        // find, so it is marked missing with size 0. "z" is older than the first find and gets no
        // entry.
        const QList<FileVersion> expected{{"f", "Fri", 1, true, 0, QString()},
                                          {"e", "Thu", 1, false, 3, "t3"},
                                          {"d", "Wed", 2, false, 2, "t2"},
                                          {"b", "Mon", 2, false, 1, "t1"}};
        QCOMPARE(*versions, expected);
        // A file found in no backup has an empty history, not a single missing version, and this
        // differs from the absent result that an unreadable answer gives below.
        QCOMPARE(file_versions(backups, {"[]"}, "/d/f"), std::optional<QList<FileVersion>>(QList<FileVersion>()));

        // Backups of one tree hold the same: the engine searched one of each, and the answer holds
        // for the others too.
        const QList<BackupOfFile> with_trees{{"f", "Fri", "T5"}, {"e", "Thu", "T4"}, {"d", "Wed", "T3"},
                                             {"c", "Tue", "T3"}, {"b", "Mon", "T2"}, {"a", "Sun", "T2"},
                                             {"z", "Sat", "T1"}};
        // Seven backups share five trees, so only the newest of each tree is searched: "c" is
        // covered by "d" and "a" by "b". So few fit in one run even with two processors.
        QCOMPARE(version_searches(with_trees, 2), (QList<QStringList>{{"f", "e", "d", "b", "z"}}));
        // The answer arrives in two parts, as from two runs, and names neither "c" nor "a". Their
        // counts still come out as 2, because they share the trees of "d" and "b".
        const QByteArray newer = ('[' + QStringList{found("e", 3, "t3"), found("d", 2, "t2")}.join(',') + ']').toUtf8();
        const QByteArray older = ('[' + found("b", 1, "t1") + ']').toUtf8();
        QCOMPARE(file_versions(with_trees, {newer, older}, "/d/f"), std::optional(expected));
        // One unreadable part voids the whole result, so the file is not shown as missing from
        // backups whose answer was merely lost.
        QCOMPARE(file_versions(with_trees, {newer, "not json"}, "/d/f"), std::nullopt);
    }

    void the_searches_split_many_backups_and_name_none_past_a_bound_data()
    {
        QTest::addColumn<int>("backups");
        QTest::addColumn<int>("processors");
        QTest::addColumn<QList<qsizetype>>("named");
        // Eight processors do not split so short a list; the next rows show that 50 backups are
        // split in halves for two processors and kept whole for one.
        QTest::newRow("a few: one run") << 15 << 8 << QList<qsizetype>{15};
        QTest::newRow("many: two runs") << 50 << 2 << QList<qsizetype>{25, 25};
        QTest::newRow("many on one processor: one run") << 50 << 1 << QList<qsizetype>{50};
        // Past the bound there is a single run with an empty list of names, which stands for a
        // search through every backup.
        QTest::newRow("too many to name: every backup") << 201 << 8 << QList<qsizetype>{0};
    }
    void the_searches_split_many_backups_and_name_none_past_a_bound()
    {
        QFETCH(int, backups);
        QFETCH(int, processors);
        QFETCH(QList<qsizetype>, named);
        // Each backup of its own tree, and one more of the last one's.
        QList<BackupOfFile> list;
        for (int i = 0; i < backups; ++i)
            list.append({QString::number(i), QString(), QString::number(i)});
        // It comes after the backup whose tree it shares, so it must not be named: the list has
        // one entry more than the number of trees, and the runs together name just one per tree.
        list.append({QStringLiteral("again"), QString(), QString::number(backups - 1)});
        QList<qsizetype> sizes;
        QStringList all;
        for (const QStringList& run : version_searches(list, processors)) {
            sizes.append(run.size());
            all += run;
        }
        QCOMPARE(sizes, named);
        // The unnamed run has no names to count, so the total is compared only for the other rows.
        if (named != QList<qsizetype>{0})
            QCOMPARE(all.size(), backups);
    }

    void recent_maps_drop_the_one_used_longest_ago_to_stay_in_their_bound()
    {
        const auto small = map_of({"/a"});
        // The maps kept below have one path of the same length each, so three of them are taken to
        // fill the bound exactly and a fourth to exceed it.
        const qsizetype size = small->memory_bytes();
        RecentFolderMaps recent(3 * size);
        recent.keep("one", {map_of({"/a"}), "PC"});
        recent.keep("two", {map_of({"/b"}), "PC"});
        recent.keep("three", {map_of({"/c"}), "PC"});
        // Finding a map counts as using it. The order from longest ago is now "two", "three",
        // "one", so "four" pushes out "two" and not "one", which was kept first.
        QVERIFY(recent.find("one"));
        recent.keep("four", {map_of({"/d"}), "PC"});
        QVERIFY(!recent.find("two"));
        QCOMPARE(recent.find("one")->tree->children(u"/"), QStringList{"/a"});
        QCOMPARE(recent.find("three")->computer_name, QStringLiteral("PC"));
        QVERIFY(recent.find("four"));
        QVERIFY(recent.bytes() <= 3 * size);

        QStringList many;
        for (int i = 0; i < 1000; ++i)
            many << QStringLiteral("/file %1").arg(i);
        // This map alone is larger than the whole bound. It must be turned away without emptying
        // the cache for it, which is why "four" is looked up afterwards.
        recent.keep("too large", {map_of(many), "PC"});
        QVERIFY(!recent.find("too large"));
        QVERIFY(recent.find("four"));
    }

    void the_restored_place_is_the_folder_holding_every_chosen_path_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("place");
        QTest::newRow("nothing chosen") << QStringList() << "/t";
        // A file leads to the folder it lies in, a folder to itself. Both paths look alike, so the
        // map has to tell which is which.
        QTest::newRow("one file") << QStringList{"/home/ann/a.txt"} << "/t/home/ann";
        QTest::newRow("one folder") << QStringList{"/home/ann/docs"} << "/t/home/ann/docs";
        QTest::newRow("a folder and what it holds")
            << QStringList{"/home/ann/docs", "/home/ann/docs/x.txt"} << "/t/home/ann/docs";
        QTest::newRow("two files of a folder")
            << QStringList{"/home/ann/a.txt", "/home/ann/docs/x.txt"} << "/t/home/ann";
        // Paths are compared name by name: the longest common text would be "/home/ann/docs",
        // which does not hold the second file.
        QTest::newRow("names that begin alike") << QStringList{"/home/ann/docs", "/home/ann/docs2/y"} << "/t/home/ann";
        QTest::newRow("the root") << QStringList{"/", "/home"} << "/t";
    }
    void the_restored_place_is_the_folder_holding_every_chosen_path()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, place);
        const auto map = map_of({"/home/ann/a.txt", "/home/ann/docs/x.txt", "/home/ann/docs2/y"});
        QCOMPARE(restored_place("/t", paths, map.get()), place);
    }

    void files_already_in_the_target_are_found()
    {
        const auto map = map_of({"/home/ann/a.txt", "/home/ann/docs/x.txt", "/etc/hosts"});
        QTemporaryDir target;
        QVERIFY(!target_holds_restored_files(target.path(), {"/home/ann/a.txt"}, map.get()));
        // Makes the chosen folder in the target but puts no file in it yet.
        QVERIFY(QDir().mkpath(target.path() + "/home/ann/docs"));
        // An empty folder where a chosen folder goes holds nothing to replace.
        QVERIFY(!target_holds_restored_files(target.path(), {"/home/ann/docs"}, map.get()));
        QFile file(target.path() + "/home/ann/docs/x.txt");
        // Opening for writing creates the file with no content; that it exists is enough to count.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(target_holds_restored_files(target.path(), {"/home/ann/docs"}, map.get()));
        // With nothing chosen, the whole backup is meant, so the file is found again.
        QVERIFY(target_holds_restored_files(target.path(), {}, map.get()));
        // The existing file lies outside this choice, and neither "a.txt" nor "/etc/hosts" is in
        // the target.
        QVERIFY(!target_holds_restored_files(target.path(), {"/home/ann/a.txt", "/etc"}, map.get()));
    }

    // The engine's answer is acted on only while every path it names lies inside the chosen
    // folders; the folders above them are named too, and pass.
    void the_preview_refuses_a_path_outside_the_chosen_folders_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("inside") << "/home/ann/Documents/plan.md" << true;
        QTest::newRow("the chosen folder") << "/home/ann/Documents" << true;
        QTest::newRow("a folder above it") << "/home/ann" << true;
        QTest::newRow("the top") << "/" << true;
        // It begins with the text of the chosen folder, but no slash follows, so a plain
        // comparison of beginnings would let it through.
        QTest::newRow("a sibling sharing its name's start") << "/home/ann/Documents old/plan.md" << false;
        QTest::newRow("elsewhere") << "/etc/passwd" << false;
        // The text begins with the chosen folder and a slash, yet the ".." leads out of it. The
        // two rows after it would still end inside, and are refused for the form of their names.
        QTest::newRow("climbing out") << "/home/ann/Documents/../.ssh/id_rsa" << false;
        QTest::newRow("a dot") << "/home/ann/Documents/./plan.md" << false;
        QTest::newRow("an empty name") << "/home/ann/Documents//plan.md" << false;
        QTest::newRow("relative") << "home/ann/Documents/plan.md" << false;
    }
    void the_preview_refuses_a_path_outside_the_chosen_folders()
    {
        QFETCH(QString, item);
        QFETCH(bool, accepted);
        RestorePreviewReader reader({QStringLiteral("/home/ann/Documents")}, QDateTime::currentDateTimeUtc());
        // The compact form puts the object on one line, as the reader takes it. Each row has a
        // reader of its own, so a refusal does not carry over to the next row.
        const QJsonObject line{{"message_type", "verbose_status"}, {"action", "restored"}, {"item", item}, {"size", 1}};
        QCOMPARE(reader.add_line(QJsonDocument(line).toJson(QJsonDocument::Compact)), accepted);
    }

    void the_search_line_says_what_was_found_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("shown");
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<QString>("line");
        // An empty search text gives an empty line, although the counts are the same as in the
        // next row, where a real search found nothing.
        QTest::newRow("no search") << "" << qsizetype(0) << qsizetype(0) << "";
        QTest::newRow("nothing") << "zebra" << qsizetype(0) << qsizetype(0) << "Nothing in this backup matches.";
        QTest::newRow("all shown") << "plan" << qsizetype(3) << qsizetype(3) << "Found: 3";
        QTest::newRow("more than shown") << "a" << qsizetype(200) << qsizetype(5000)
                                         << "Showing the first 200 of 5000 matches. Type more to narrow the search.";
    }
    void the_search_line_says_what_was_found()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, shown);
        QFETCH(qsizetype, total);
        QFETCH(QString, line);
        FolderMap::Matches matches;
        for (qsizetype i = 0; i < shown; ++i)
            matches.paths << QStringLiteral("/f%1").arg(i);
        // The total is set apart from the paths because a long result carries only its first ones:
        // 200 paths with a total of 5000 give the "Showing the first" line.
        matches.total = total;
        QCOMPARE(search_status_text(text, matches), line);
    }
};

// This main needs no display, as it starts a QCoreApplication. The include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRestoreParts)
#include "tst_restoreparts.moc"
