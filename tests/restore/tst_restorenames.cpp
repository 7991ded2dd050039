#include "bytenamedfiles.h"
#include "engine/foldermap.h"
#include "engine/restorefilter.h"
#include "enginerepository.h"
#include "restore/restoredentries.h"
#include "restore/restoreselection.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace corvantis;

namespace {

const QString BOM(QChar(0xFEFF));
const QString UNREADABLE(QChar::ReplacementCharacter);

// Names a decoder may take for something else: a U+FEFF that begins a name (alone, and before a
// name that also stands without it), and bytes that are not UTF-8, which the engine lists as U+FFFD
// so that two such files show as one name. Each file holds the bytes of its own path.
const QList<QByteArray> NAMES{
    "names/\xEF\xBB\xBF", "names/\xEF\xBB\xBFreport.txt", "names/report.txt",        "names/bad\xFF.txt",
    "names/bad\xFE.txt",  "names/ok\xEF\xBF\xBD.txt",     "names/sub\xFF/inner.txt", "names/other.txt",
};

}  // namespace

class TestRestoreNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        repository_ = std::make_unique<EngineRepository>(QStringList{}, NAMES);
        QVERIFY(repository_->ready());
        FolderMapBuilder builder;
        const QList<QByteArray> lines = repository_->listing();
        QVERIFY(!lines.isEmpty());
        for (const QByteArray& line : lines)
            QVERIFY(builder.add_line(std::string_view(line.constData(), std::size_t(line.size()))));
        map_ = builder.finish();
    }

    // The tree shows every name as the engine lists it, and none without a name.
    void the_map_shows_each_name_as_listed()
    {
        QStringList names = map_.children(u"/names");
        names.sort();
        QCOMPARE(names,
                 (QStringList{"/names/bad" + UNREADABLE + ".txt", "/names/ok" + UNREADABLE + ".txt", "/names/other.txt",
                              "/names/report.txt", "/names/sub" + UNREADABLE, "/names/" + BOM,
                              "/names/" + BOM + "report.txt"}));
    }

    // Ticked as in the tree, the engine brings back the files shown under the ticked names, each
    // with its content, and names each one, so none counts as left behind.
    void ticked_names_restore_exactly_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QList<QByteArray>>("restored");
        QTest::addColumn<QStringList>("not_restored");
        QTest::newRow("U+FEFF alone") << QStringList{"/names/" + BOM} << QList<QByteArray>{"names/\xEF\xBB\xBF"}
                                      << QStringList();
        QTest::newRow("a name that begins with U+FEFF")
            << QStringList{"/names/" + BOM + "report.txt"} << QList<QByteArray>{"names/\xEF\xBB\xBFreport.txt"}
            << QStringList();
        QTest::newRow("the same name without it")
            << QStringList{"/names/report.txt"} << QList<QByteArray>{"names/report.txt"} << QStringList();
        QTest::newRow("bytes that are not UTF-8: both files shown as the one name")
            << QStringList{"/names/bad" + UNREADABLE + ".txt"}
            << QList<QByteArray>{"names/bad\xFF.txt", "names/bad\xFE.txt"} << QStringList();
        QTest::newRow("a name that holds U+FFFD itself")
            << QStringList{"/names/ok" + UNREADABLE + ".txt"} << QList<QByteArray>{"names/ok\xEF\xBF\xBD.txt"}
            << QStringList();
        QTest::newRow("a folder named with a byte that is not UTF-8")
            << QStringList{"/names/sub" + UNREADABLE} << QList<QByteArray>{"names/sub\xFF/inner.txt"} << QStringList();
        QTest::newRow("a file in that folder") << QStringList{"/names/sub" + UNREADABLE + "/inner.txt"}
                                               << QList<QByteArray>{"names/sub\xFF/inner.txt"} << QStringList();
        QTest::newRow("all but report.txt")
            << QStringList{"/names/" + BOM,
                           "/names/" + BOM + "report.txt",
                           "/names/bad" + UNREADABLE + ".txt",
                           "/names/ok" + UNREADABLE + ".txt",
                           "/names/sub" + UNREADABLE,
                           "/names/other.txt"}
            << QList<QByteArray>{"names/\xEF\xBB\xBF", "names/\xEF\xBB\xBFreport.txt", "names/bad\xFF.txt",
                                 "names/bad\xFE.txt",  "names/ok\xEF\xBF\xBD.txt",     "names/sub\xFF/inner.txt",
                                 "names/other.txt"}
            << QStringList();
        QTest::newRow("a name the backup does not hold is left behind")
            << QStringList{"/names/report.txt", "/names/gone.txt"} << QList<QByteArray>{"names/report.txt"}
            << QStringList{"/names/gone.txt"};
    }
    void ticked_names_restore_exactly()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QList<QByteArray>, restored);
        QFETCH(QStringList, not_restored);
        const RestoreFilter filter = RestoreFilter::from_patterns(selection_patterns(ticked, map_));
        QVERIFY(filter.ready());
        QTemporaryDir target;
        QByteArray output;
        QVERIFY(repository_->run(QStringList{"restore", "latest", "--target", target.path(), "--json", "--verbose=2"}
                                     + filter.arguments(),
                                 &output));
        const QByteArray root = QFile::encodeName(target.path());
        const QList<QByteArray> files = test::byte_named_files_below(root);
        QList<QByteArray> contents;
        for (const QByteArray& file : files)
            contents << test::byte_named_content(root + '/' + file);
        // Taken away first: QTemporaryDir cannot remove a name that is not UTF-8.
        test::remove_byte_named_below(root);
        std::sort(restored.begin(), restored.end());
        QCOMPARE(files, restored);
        // Each file holds the bytes of its own path.
        QCOMPARE(contents, restored);
        RestoredEntries entries(ticked);
        for (const QByteArray& line : output.split('\n')) {
            if (!line.isEmpty())
                entries.add(QJsonDocument::fromJson(line).object());
        }
        QCOMPARE(entries.missing(), not_restored);
        QVERIFY(entries.any_brought_back());
    }

    // A path with an empty name in it names no entry: a pattern of it would select its whole
    // folder. It gets none, the others keep theirs, and it is always among those left behind.
    void no_pattern_is_made_of_an_empty_name_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("a folder's path with a slash at its end") << QStringList{"/names/"} << QStringList();
        QTest::newRow("an empty name inside") << QStringList{"/names//report.txt"} << QStringList();
        QTest::newRow("an empty name at the top") << QStringList{"//"} << QStringList();
        QTest::newRow("beside a file of the same folder")
            << QStringList{"/names/", "/names/report.txt"} << QStringList{"/names/report.txt"};
    }
    void no_pattern_is_made_of_an_empty_name()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, patterns);
        QCOMPARE(selection_patterns(ticked, map_), patterns);
        QCOMPARE(RestoreFilter(ticked).arguments().size(), 2 * patterns.size());
        for (const QString& path : ticked) {
            if (!names_an_entry(path))
                QVERIFY(RestoredEntries(ticked).missing().contains(path));
        }
    }

private:
    std::unique_ptr<EngineRepository> repository_;
    FolderMap map_;
};

QTEST_GUILESS_MAIN(TestRestoreNames)
#include "tst_restorenames.moc"
