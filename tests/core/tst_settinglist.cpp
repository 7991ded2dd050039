/*
 * Checks how a list of names is packed into one comma-separated setting and unpacked again. Texts
 * with no quoting rules behind them must still split at each comma, while join_setting_list() adds
 * quotes only to entries that need them. The round trip goes through config.ini itself, and
 * setting_list_can_hold() tells which entries can't be stored at all.
 */
#include "account/defaultselection.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/settinglist.h"
#include "temphome.h"

#include <QTest>

using namespace corvantis;

class TestSettingList : public QObject {
    Q_OBJECT
private slots:
    // Lists as older versions wrote them, entries joined by "," and nothing quoted: they read as
    // they always did, split at every ",".
    void what_older_versions_wrote_reads_the_same_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing") << "";
        QTest::newRow("two folders") << "/home/ann,/srv/photos";
        QTest::newRow("Windows drive and patterns") << "C:/,*.tmp,C:/Program Files (x86)";
        QTest::newRow("an empty entry") << "*.tmp,,cache";
        QTest::newRow("a blank after a comma") << "/a, /b";
        // The quotes typed here remain part of the entry. The text between them has no comma,
        // outer blank or leading quote, so join_setting_list() would not have quoted it.
        QTest::newRow("an exclusion typed in quotes") << "\"C:/Program Files\",*.iso";
        QTest::newRow("quotes inside a name") << "a\"b,\"c\"\"d\",e\"";
        QTest::newRow("a quote left open") << "\"unfinished,/b";
        QTest::newRow("macOS defaults") << DEFAULT_MAC_EXCLUSIONS().join(',');
        QTest::newRow("Windows defaults") << DEFAULT_WIN_EXCLUSIONS().join(',');
    }
    void what_older_versions_wrote_reads_the_same()
    {
        QFETCH(QString, stored);
        // The expected value is computed with a plain split, so the rows hold input only. Empty
        // parts are dropped: "*.tmp,,cache" gives two entries.
        QCOMPARE(split_setting_list(stored), stored.split(',', Qt::SkipEmptyParts));
    }

    // Every name the person can pick comes back from config.ini as it went in, whatever it holds.
    void every_entry_comes_back_from_the_file_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain names stay plain") << QStringList{"/home/ann", "*.tmp"} << "/home/ann,*.tmp";
        QTest::newRow("a comma and a blank")
            << QStringList{"/home/ann/Photos, 2020", "/srv"} << "\"/home/ann/Photos, 2020\",/srv";
        QTest::newRow("a blank at the end, last")
            << QStringList{"/srv", "/home/ann/draft "} << "/srv,\"/home/ann/draft \"";
        QTest::newRow("a blank in front, first") << QStringList{" notes", "/srv"} << "\" notes\",/srv";
        QTest::newRow("a tab and a no-break space at the ends")
            << QStringList{"\tindented", QString::fromUtf8("spaced\u00a0")}
            << QString::fromUtf8("\"\tindented\",\"spaced\u00a0\"");
        // A leading quote would look like the start of a quoted entry, so the entry is wrapped and
        // its own quotes are doubled: "quoted" with its two quotes is stored with three on either
        // side.
        QTest::newRow("quotes that start a name")
            << QStringList{"\"quoted\"", "\" x\""} << "\"\"\"quoted\"\"\",\"\"\" x\"\"\"";
        QTest::newRow("quotes inside a name stay plain") << QStringList{"a\"b", "c\"\"d"} << "a\"b,c\"\"d";
        // The comma forces the wrapping, and only then is the inner quote doubled. In the row
        // above, quotes inside a name without a comma stay single.
        QTest::newRow("quotes and a comma") << QStringList{"x\"y,z"} << "\"x\"\"y,z\"";
        QTest::newRow("only a comma") << QStringList{",", "a,"} << "\",\",\"a,\"";
        QTest::newRow("glob and comment characters")
            << QStringList{"/data/[draft]", "/data/#notes", "/data/100%"} << "/data/[draft],/data/#notes,/data/100%";
    }
    void every_entry_comes_back_from_the_file()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, stored);
        const test::TempHome home;
        QVERIFY(initialize_core().ok());
        QCOMPARE(join_setting_list(entries), stored);
        QVERIFY(config().set(key::INCLUSIONS, join_setting_list(entries)));
        // Emptying the configuration in memory makes load_config() bring the value back from the
        // file. Without this step the comparison could pass on the value that set() left behind.
        config().reset(IniDocument());
        load_config();
        QCOMPARE(split_setting_list(config().get(key::INCLUSIONS)), entries);
    }

    void a_line_break_cannot_be_kept_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a comma") << "/data/Photos, 2020" << true;
        // A line feed or carriage return is refused wherever it stands, even at the end, while a
        // comma is accepted because quoting takes care of it.
        QTest::newRow("a line feed") << "/data/first\nsecond" << false;
        QTest::newRow("a carriage return") << "/data/first\rsecond" << false;
        QTest::newRow("a line feed at the end") << "/data/name\n" << false;
    }
    void a_line_break_cannot_be_kept()
    {
        QFETCH(QString, entry);
        QFETCH(bool, kept);
        QCOMPARE(setting_list_can_hold(entry), kept);
    }
};

QTEST_GUILESS_MAIN(TestSettingList)
#include "tst_settinglist.moc"
