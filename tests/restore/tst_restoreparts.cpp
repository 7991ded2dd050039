#include "restore/backuptime.h"
#include "restore/restoreprogress.h"
#include "restore/restoresearch.h"
#include "restore/snapshotsthread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace corvantis;

class TestRestoreParts : public QObject {
    Q_OBJECT
private slots:
    void backup_times_read_as_stated_in_the_chosen_language_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("afternoon") << "2026-12-15T20:07:09.536370943+01:00"
                                   << "en"
                                   << "Dec 15 2026, 8:07:09 PM";
        QTest::newRow("just after midnight, no zone conversion") << "2026-03-01T00:05:00.1Z"
                                                                 << "en"
                                                                 << "Mar 1 2026, 12:05:00 AM";
        QTest::newRow("noon") << "2026-07-04T12:00:00-07:00"
                              << "en"
                              << "Jul 4 2026, 12:00:00 PM";
        QTest::newRow("a local daylight-saving gap is just a time") << "2026-03-29T02:30:00+01:00"
                                                                    << "en"
                                                                    << "Mar 29 2026, 2:30:00 AM";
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
        QTest::newRow("half") << QByteArray(R"({"message_type":"status","percent_done":0.5})") << "50.00";
        QTest::newRow("rounded to two decimals")
            << QByteArray(R"({"message_type":"status","percent_done":0.123456})") << "12.35";
        QTest::newRow("no percentage yet") << QByteArray(R"({"message_type":"status"})") << "0.00";
        QTest::newRow("the summary is the end")
            << QByteArray(R"({"message_type":"summary","percent_done":0.2})") << "100.00";
        QTest::newRow("a verbose line") << QByteArray(R"({"message_type":"verbose_status","item":"/a"})") << QString();
        QTest::newRow("plain text") << QByteArray("restoring <Snapshot> to /tmp") << QString();
    }
    void restore_output_lines_give_progress()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, progress);
        QCOMPARE(restore_progress_text(QJsonDocument::fromJson(line).object()).value_or(QString()), progress);
    }

    void snapshots_are_listed_newest_first_keeping_the_order_of_equal_times()
    {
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
        QCOMPARE(sorted_snapshots("[]").value_or(QList<QJsonObject>{{}}), QList<QJsonObject>());
        QCOMPARE(sorted_snapshots("{}"), std::nullopt);
        QCOMPARE(sorted_snapshots("[1]"), std::nullopt);
        QCOMPARE(sorted_snapshots("not json"), std::nullopt);
    }

    void the_search_line_says_what_was_found_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("shown");
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<QString>("line");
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
        matches.total = total;
        QCOMPARE(search_status_text(text, matches), line);
    }
};

QTEST_GUILESS_MAIN(TestRestoreParts)
#include "tst_restoreparts.moc"
