/*
 * Checks which two versions a choice of rows leads to, and what comparing two files on disk
 * reports. Every test gets a fresh home with the language set to English, since the expected
 * labels are English text, and a fresh folder that write() fills. compare_files() gives either a
 * comparison or a failure, so the tests check which of the two they hold before they read it. The
 * data functions supply rows, and the test of the same name runs once for each.
 */
#include "core/config.h"
#include "core/coreinit.h"
#include "core/translator.h"
#include "restore/filecomparison.h"
#include "temphome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;

namespace {

// The versions list of one file as the search gives it, newest first: the newest backup lacks
// the file.
const QList<FileVersion> VERSIONS{{"d4", "Dec 15 2026, 9:00:12 AM", 1, true, 0, QString()},
                                  {"c3", "Dec 14 2026, 9:00:05 PM", 2, false, 30, "2026-12-14T18:22:40+01:00"},
                                  {"b2", "Dec 11 2026, 9:00:02 AM", 1, false, 20, "2026-12-10T16:05:12+01:00"},
                                  {"a1", "Dec 10 2026, 9:00:07 AM", 4, false, 10, "2026-12-07T11:40:00+01:00"}};

}  // namespace

// What is compared with what, and what the comparison of two files on disk tells, without the
// engine: the files stand for versions already fetched.
class TestFileComparison : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> home_;
    // Resetting it in cleanup() deletes the folder with its files, so no test finds those of the
    // one before.
    std::unique_ptr<QTemporaryDir> files_;

    // Gives the full path of the new file, or an empty string if the content could not be written
    // whole.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(files_->path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }

private slots:
    void init()
    {
        // The order counts: the temporary home is in place before the core starts, and the locale
        // is updated only after the language has been set.
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(initialize_core());
        QVERIFY(config().set(key::LANGUAGE, QStringLiteral("en")));
        update_locale();
        files_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        files_.reset();
        home_.reset();
    }

    void two_chosen_versions_compare_the_older_first_data()
    {
        // The numbers are positions in VERSIONS, in the order they were chosen. The expected ids
        // are older first, or none when the choice makes no pair.
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("compared");
        // Position 1 is c3 and position 3 is a1. The list runs from newest to oldest, so the
        // higher position, a1, comes first.
        QTest::newRow("two, newer one first") << QList<int>{1, 3} << QStringList{"a1", "c3"};
        QTest::newRow("two, chosen from the bottom up") << QList<int>{2, 1} << QStringList{"b2", "c3"};
        QTest::newRow("one") << QList<int>{2} << QStringList();
        QTest::newRow("three") << QList<int>{1, 2, 3} << QStringList();
        // Position 0 is d4, the backup that lacks the file, so two chosen rows still make no pair.
        QTest::newRow("one of two the file was missing from") << QList<int>{0, 2} << QStringList();
    }
    void two_chosen_versions_compare_the_older_first()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, compared);
        const auto pair = chosen_pair(VERSIONS, rows);
        // Stays empty when there is no pair, which is what the rows without an expected pair
        // compare against.
        QStringList ids;
        if (pair)
            ids << pair->first.snapshot_id << pair->second.snapshot_id;
        QCOMPARE(ids, compared);
    }

    // A fetched version against the file on disk: each side named as the person knows it, the
    // version dated as the backup recorded it rather than when it was fetched, the file on disk
    // by its own time, and the lines counted.
    void a_version_compares_with_the_file_on_disk()
    {
        const QString fetched = write("fetched.txt", "one\ntwo\nthree\n");
        const QString live = write("live.txt", "one\n2\nthree\nfour\n");
        QFile live_file(live);
        // The time can be set only on an open file. ReadWrite leaves the content alone, where
        // WriteOnly would empty it.
        QVERIFY(live_file.open(QIODevice::ReadWrite));
        const QDateTime changed(QDate(2027, 1, 2), QTime(10, 30));
        QVERIFY(live_file.setFileTime(changed, QFileDevice::FileModificationTime));
        live_file.close();

        const auto result = compare_files(compared_version(VERSIONS.at(1), fetched), compared_file_on_disk(live));
        QVERIFY(std::holds_alternative<FileComparison>(result));
        const FileComparison& comparison = std::get<FileComparison>(result);
        QCOMPARE(comparison.from.label, QStringLiteral("Version of Dec 14 2026, 9:00:05 PM"));
        QCOMPARE(comparison.to.label, QStringLiteral("The file on disk now"));
        // The three lines take 4, 4 and 6 bytes with their line ends, 14 in all; the live file's
        // four take 4, 2, 6 and 5, which makes 17.
        QCOMPARE(comparison.from_facts, (ComparedFacts{14, "2026-12-14T18:22:40+01:00"}));
        QCOMPARE(comparison.to_facts.size, qint64(17));
        // The first 19 characters reach to the seconds. What follows them can depend on the time
        // zone of the machine, as the time was set in local time.
        QCOMPARE(comparison.to_facts.modified.left(19), QStringLiteral("2027-01-02T10:30:00"));
        QVERIFY(shows_lines(comparison));
        QCOMPARE(comparison_summary(comparison), QStringLiteral("Lines added: 2, removed: 1"));
    }

    // What is not shown line by line says why, and keeps both sides' true sizes.
    void what_is_not_shown_line_by_line_says_why_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("summary");
        const QString not_text
            = QStringLiteral("The lines cannot be compared: one of the two is not text, or is larger than 4.00 MiB.");
        // The length of 16 is given because the bytes include nulls; without it the array would
        // end at the first one.
        QTest::newRow("a picture against a text")
            << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16) << QByteArray("text\n") << not_text;
        // Both sides are plain letters, so size alone is the reason here. They pass the limit by
        // 10 and 20 bytes, and the two sizes still have to be told apart.
        QTest::newRow("past the size limit") << QByteArray(MAX_COMPARED_TEXT_BYTES + 10, 'a')
                                             << QByteArray(MAX_COMPARED_TEXT_BYTES + 20, 'a') << not_text;
        QTest::newRow("the same") << QByteArray("same\n") << QByteArray("same\n") << "The two are the same.";
        QTest::newRow("Windows line ends against Unix ones")
            << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n")
            << "The two have the same lines; only their line ends differ.";
        QByteArray odd;
        QByteArray even;
        // One side gets the odd numbers 1 to 5999, the other the even ones 0 to 5998. They share
        // no line, so all 3000 are removed and 3000 others added.
        for (int i = 0; i < 3000; ++i) {
            odd += QByteArray::number(2 * i + 1) + '\n';
            even += QByteArray::number(2 * i) + '\n';
        }
        QTest::newRow("too different") << odd << even << "The two differ in too many lines to show them line by line.";
    }
    void what_is_not_shown_line_by_line_says_why()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, summary);
        // The version gives the "from" side its label and recorded time; the size comes from the
        // file written here.
        const auto result = compare_files(compared_version(VERSIONS.at(2), write("fetched", from)),
                                          compared_file_on_disk(write("live", to)));
        QVERIFY(std::holds_alternative<FileComparison>(result));
        const FileComparison& comparison = std::get<FileComparison>(result);
        QVERIFY(!shows_lines(comparison));
        QCOMPARE(comparison_summary(comparison), summary);
        // Checked for every row, so the sizes must be right even when the content was too large or
        // not text.
        QCOMPARE(comparison.from_facts.size, qint64(from.size()));
        QCOMPARE(comparison.to_facts.size, qint64(to.size()));
    }

    // Only the file on disk can simply have gone; a fetched copy that is not there is a fault.
    void a_side_that_is_not_there_fails_data()
    {
        QTest::addColumn<bool>("live_gone");
        QTest::addColumn<ComparisonFailure>("failure");
        QTest::newRow("the file on disk") << true << ComparisonFailure::file_gone;
        QTest::newRow("the fetched version") << false << ComparisonFailure::unreadable;
    }
    void a_side_that_is_not_there_fails()
    {
        QFETCH(bool, live_gone);
        QFETCH(ComparisonFailure, failure);
        const QString here = write("here.txt", "here\n");
        // Only the path is made; nothing is written there.
        const QString gone = QDir(files_->path()).filePath("gone.txt");
        // The same missing path is put on one side or the other, so the kind of failure can only
        // come from the side it is on.
        const auto result = live_gone
            ? compare_files(compared_version(VERSIONS.at(1), here), compared_file_on_disk(gone))
            : compare_files(compared_version(VERSIONS.at(1), gone), compared_file_on_disk(here));
        QVERIFY(std::holds_alternative<ComparisonFailure>(result));
        QCOMPARE(std::get<ComparisonFailure>(result), failure);
    }
};

// A core application is enough, as the test creates no widgets.
QTEST_GUILESS_MAIN(TestFileComparison)
#include "tst_filecomparison.moc"
