/*
 * Tests how JSON lines with a path each become a folder map, how that map answers lookups and name
 * searches, and whether the caseless finder agrees with Qt. Most tests send paths through node()
 * and nodes() to make lines and through built_from() to make the map, then compare it with literal
 * expectations. Whole maps are first flattened by test::walk() so that they can be compared as
 * folder lists. The builder is also driven directly, where what it holds after a refused line or
 * after finish() matters.
 */
#include "engine/caselessfinder.h"
#include "engine/foldermap.h"
#include "mapfolders.h"

#include <QTest>

#include <algorithm>

using namespace corvantis;
using test::Folders;

namespace {

// The path goes into the JSON as it stands, so a quote or backslash in it must already be escaped;
// rows that need escapes write their own line. A percent sign in the path is harmless because
// there is a single arg() call. A second chained arg() would take the %20 of "/my files/%20" for a
// place marker.
QString node(const QString& path)
{
    return QStringLiteral("{\"name\":\"x\",\"type\":\"file\",\"path\":\"%1\",\"uid\":1000,\"struct_type\":\"node\"}")
        .arg(path);
}

QStringList nodes(const QStringList& paths)
{
    QStringList lines;
    for (const QString& path : paths)
        lines << node(path);
    return lines;
}

// Gives the map itself, so that tests need not unpack the optional. QVERIFY returns without a
// value and so does not fit a function with a result; refused lines therefore give a warning and
// an empty map, which then differs from an expectation that names any folder.
FolderMap built_from(const QStringList& lines)
{
    std::optional<FolderMap> map = prepare_lazy_tree(lines);
    if (!map) {
        qWarning() << "the lines were refused";
        return FolderMap();
    }
    // *map is an lvalue, so without the move the whole map would be copied out of the optional.
    return std::move(*map);
}

// A listing shaped like the engine's, to search in.
const QStringList SEARCHED{
    "/home",
    "/home/ann",
    "/home/ann/Ärger",
    "/home/ann/Ärger/ärger.txt",
    "/home/ann/report.TXT",
    "/home/ann/100% sure.txt",
    "/home/ann/notes",
    "/home/ann/notes/old report.txt",
};

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, so both names must change together.
class TestRestoreFolderMap : public QObject {
    Q_OBJECT
private slots:
    // Expected folders follow from the paths alone, since node() gives every line the type "file".
    // Only the root has an entry when it holds nothing; any other path without children appears
    // just in its parent's list. Children are written in ascending order, not listing order: %20
    // comes before 100% although it is listed later.
    void builds_the_folders_of_the_listing_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Folders>("expected");
        QTest::newRow("ancestors that are not listed become folders")
            << nodes({"/home/ann/notes.txt"})
            << Folders{{"/", {"/home"}}, {"/home", {"/home/ann"}}, {"/home/ann", {"/home/ann/notes.txt"}}};
        QTest::newRow("an empty folder counts as a file")
            << nodes({"/data", "/data/empty", "/data/full", "/data/full/a.txt"})
            << Folders{
                   {"/", {"/data"}}, {"/data", {"/data/empty", "/data/full"}}, {"/data/full", {"/data/full/a.txt"}}};
        QTest::newRow("children listed before their parents")
            << nodes({"/a/b/c.txt", "/a/d.txt", "/a", "/a/b"})
            << Folders{{"/", {"/a"}}, {"/a", {"/a/b", "/a/d.txt"}}, {"/a/b", {"/a/b/c.txt"}}};
        QTest::newRow("a path listed twice is one node")
            << nodes({"/a", "/a/b", "/a", "/a/b"}) << Folders{{"/", {"/a"}}, {"/a", {"/a/b"}}};
        QTest::newRow("a listed root adds nothing") << nodes({"/"}) << Folders{{"/", {}}};
        QTest::newRow("a listed root among others") << nodes({"/", "/x", "/"}) << Folders{{"/", {"/x"}}};
        QTest::newRow("no lines") << QStringList() << Folders{{"/", {}}};
        // Paths are not URL-decoded: the name %20 stays three characters and does not become a
        // space.
        QTest::newRow("unicode, spaces and percent")
            << nodes({"/Grüße/ärger.txt", "/my files/100% sure.txt", "/日本/テスト 1.txt", "/my files/%20"})
            << Folders{{"/", {"/Grüße", "/my files", "/日本"}},
                       {"/Grüße", {"/Grüße/ärger.txt"}},
                       {"/my files", {"/my files/%20", "/my files/100% sure.txt"}},
                       {"/日本", {"/日本/テスト 1.txt"}}};
        QTest::newRow("names written as JSON escapes")
            << QStringList{"{\"path\":\"/caf\\u00e9/\\\"quoted\\\" \\\\ back\"}"}
            << Folders{{"/", {"/café"}}, {"/café", {"/café/\"quoted\" \\ back"}}};
        // A U+FEFF that begins a name is a character of the name, not a byte order mark.
        const QString bom(QChar(0xFEFF));
        // If the leading U+FEFF were dropped, the second path would merge with /d/report.txt and
        // the first would be left with an empty name.
        QTest::newRow("a name of U+FEFF alone, and one that begins with it")
            << nodes({"/d/" + bom, "/d/" + bom + "report.txt", "/d/report.txt", "/" + bom + "/x"})
            << Folders{{"/", {"/d", "/" + bom}},
                       {"/d", {"/d/report.txt", "/d/" + bom, "/d/" + bom + "report.txt"}},
                       {"/" + bom, {"/" + bom + "/x"}}};
        QTest::newRow("U+FEFF written as a JSON escape")
            << QStringList{"{\"path\":\"/d/\\ufeff\"}", "{\"path\":\"/d/\\ufeffa\"}", "{\"path\":\"/d/a\"}"}
            << Folders{{"/", {"/d"}}, {"/d", {"/d/a", "/d/" + bom, "/d/" + bom + "a"}}};
        // The engine writes each byte that is not UTF-8 as U+FFFD: such names become one.
        QTest::newRow("names the engine could not write as UTF-8")
            << QStringList{"{\"path\":\"/d/bad\\ufffd.txt\"}", "{\"path\":\"/d/bad\\ufffd.txt\"}"}
            << Folders{{"/", {"/d"}}, {"/d", {"/d/bad\uFFFD.txt"}}};
        // A parent is found at a slash, not by comparing leading text: /ab/c belongs to /ab, and
        // neither /ab nor /abc lies below /a.
        QTest::newRow("names that are prefixes of each other")
            << nodes({"/ab/c", "/a/b", "/a", "/abc", "/a/bc"})
            << Folders{{"/", {"/a", "/ab", "/abc"}}, {"/a", {"/a/b", "/a/bc"}}, {"/ab", {"/ab/c"}}};
    }
    void builds_the_folders_of_the_listing()
    {
        QFETCH(QStringList, lines);
        QFETCH(Folders, expected);
        const FolderMap map = built_from(lines);
        const test::MapWalk walked = test::walk(map);
        // Checked first, so that a failed walk reports its own reason and not just a difference in
        // the folders.
        QVERIFY2(walked.failure.isEmpty(), qPrintable(walked.failure));
        QCOMPARE(walked.folders, expected);
        // The root is not counted: /a/b alone makes two nodes, /a and /a/b.
        QCOMPARE(map.node_count(), walked.nodes);
        QVERIFY(map.memory_bytes() > 0);
    }

    void line_order_does_not_matter()
    {
        // /a/b is never listed itself, and /x comes before or after /x/y depending on the order,
        // so both implied and late parents are covered.
        QStringList lines = nodes({"/a", "/a/b/c.txt", "/a/b/d", "/a/b/d/e", "/x/y", "/x"});
        const Folders expected{{"/", {"/a", "/x"}},
                               {"/a", {"/a/b"}},
                               {"/a/b", {"/a/b/c.txt", "/a/b/d"}},
                               {"/a/b/d", {"/a/b/d/e"}},
                               {"/x", {"/x/y"}}};
        // next_permutation() returns false after the last order in sorted sequence, so only a
        // sorted start visits them all: 6 different lines give 720 orders.
        std::sort(lines.begin(), lines.end());
        do {
            if (test::walk(built_from(lines)).folders != expected)
                QFAIL(qPrintable("a different map from the order " + lines.join(' ')));
        } while (std::next_permutation(lines.begin(), lines.end()));
    }

    void refuses_bad_lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("not JSON") << "garbage";
        QTest::newRow("empty line") << "";
        QTest::newRow("cut short") << "{\"path\":\"/a/b";
        QTest::newRow("text after the object") << "{\"path\":\"/a\"} x";
        QTest::newRow("two objects") << "{\"path\":\"/a\"}{\"path\":\"/b\"}";
        QTest::newRow("JSON array") << "[\"/a\"]";
        QTest::newRow("JSON text") << "\"/a\"";
        QTest::newRow("no path") << "{\"name\":\"a\",\"type\":\"file\"}";
        QTest::newRow("path not text") << "{\"path\":5}";
        QTest::newRow("path null") << "{\"path\":null}";
        QTest::newRow("empty path") << "{\"path\":\"\"}";
        QTest::newRow("relative path") << "{\"path\":\"home/ann\"}";
        QTest::newRow("double slash") << "{\"path\":\"/home//ann\"}";
        QTest::newRow("leading double slash") << "{\"path\":\"//home\"}";
        QTest::newRow("trailing slash") << "{\"path\":\"/home/\"}";
    }
    // One refused line between two good ones makes prepare_lazy_tree() refuse the whole listing,
    // while the builder reports it through the result of add_line() and can still be finished.
    void refuses_bad_lines()
    {
        QFETCH(QString, line);
        QVERIFY(!prepare_lazy_tree(nodes({"/a/b"}) << line << node("/c")));

        // The builder refuses the line alone and keeps what came before.
        FolderMapBuilder builder;
        QVERIFY(builder.add_line(node("/a/b").toStdString()));
        QVERIFY(!builder.add_line(line.toStdString()));
        // A refused line must leave no part behind: neither /home from /home//ann nor /b from the
        // two objects. The parentheses around Folders are needed because the preprocessor would
        // split the macro's arguments at the commas inside the braces.
        QCOMPARE(test::walk(builder.finish()).folders, (Folders{{"/", {"/a"}}, {"/a", {"/a/b"}}}));
    }

    // finish() hands over the nodes and the builder can be used again. Were the first two nodes
    // kept, the second count would be 3 and the root would list /a beside /c.
    void finishing_leaves_the_builder_empty()
    {
        FolderMapBuilder builder;
        QVERIFY(builder.add_line(node("/a/b").toStdString()));
        QCOMPARE(builder.finish().node_count(), 2);
        QVERIFY(builder.add_line(node("/c").toStdString()));
        const FolderMap second = builder.finish();
        QCOMPARE(second.node_count(), 1);
        QCOMPARE(second.children(u"/"), QStringList{"/c"});
    }

    // Lookups take the exact path, with no clean-up of slashes and, unlike search(), with case
    // respected. An unknown path gives an empty list, not an error.
    void paths_the_map_does_not_hold_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("unknown") << "/nowhere";
        QTest::newRow("unknown below a file") << "/a/b.txt/c";
        QTest::newRow("a prefix of a name") << "/a/b";
        QTest::newRow("empty") << "";
        QTest::newRow("relative") << "a";
        QTest::newRow("trailing slash") << "/a/";
        QTest::newRow("double slash") << "//a";
        QTest::newRow("other case") << "/A";
    }
    void paths_the_map_does_not_hold()
    {
        QFETCH(QString, path);
        const FolderMap map = built_from(nodes({"/a/b.txt"}));
        QCOMPARE(map.children(path), QStringList());
        QVERIFY(!map.is_folder(path));
    }

    // The rows centre on case folding, which differs from lowercasing: the long s and the final
    // sigma are already lower case, yet fold to s and to the ordinary sigma. Folding here maps one
    // character to one, so the sharp s is found at index 4 of "Straße" and nowhere in "STRASSE".
    void the_caseless_finder_finds_what_qt_finds_data()
    {
        QTest::addColumn<QString>("within");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << "Report.TXT and report.txt"
                               << "REPORT";
        QTest::newRow("beyond ASCII") << "ärger Ärger ÄRGER"
                                      << "äRGER";
        QTest::newRow("the Kelvin sign folds to k") << QStringLiteral("\u212Aelvin kelvin") << "KEL";
        QTest::newRow("the long s folds to s") << QStringLiteral("\u017Fun sun") << "SUN";
        QTest::newRow("final sigma") << QStringLiteral("\u03C3\u03BF\u03C6\u03CC\u03C2") << QStringLiteral("\u03A3");
        QTest::newRow("a text beginning with a surrogate pair")
            << QStringLiteral("\U00010400\U00010428 x\U00010428") << QStringLiteral("\U00010428");
        QTest::newRow("a surrogate pair inside the text")
            << QStringLiteral("a\U00010400b a\U00010428b") << QStringLiteral("A\U00010428B");
        QTest::newRow("sharp s is not SS") << "Straße STRASSE"
                                           << "ß";
        QTest::newRow("at the very end") << "abc"
                                         << "C";
        QTest::newRow("longer than where it is looked for") << "ab"
                                                            << "abc";
    }
    void the_caseless_finder_finds_what_qt_finds()
    {
        QFETCH(QString, within);
        QFETCH(QString, text);
        const CaselessFinder finder(text);
        // Qt's own search is the expected value, from each start up to and including the end,
        // where nothing is left to match. For "C" in "abc" the starts 0 to 2 give 2 and start 3
        // gives -1. Starts count UTF-16 units, so in the surrogate rows some fall in the middle of
        // a pair.
        for (qsizetype from = 0; from <= within.size(); ++from)
            QCOMPARE(finder.find(within, from), QStringView(within).indexOf(text, from, Qt::CaseInsensitive));
    }

    // The limit cuts only the list of paths; the total still counts each matching name. "txt"
    // occurs in four names, so a limit of 2 gives the first two paths and a total of 4. The
    // numbers are written as qsizetype because a row's values must have exactly the type of their
    // column, and a plain 10 is an int.
    void searches_the_names_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<qsizetype>("total");
        QTest::newRow("case ignored beyond ASCII")
            << "ÄRGER" << qsizetype(10) << QStringList{"/home/ann/Ärger", "/home/ann/Ärger/ärger.txt"} << qsizetype(2);
        QTest::newRow("the first matches in listing order, and the total")
            << "txt" << qsizetype(2) << QStringList{"/home/ann/Ärger/ärger.txt", "/home/ann/report.TXT"}
            << qsizetype(4);
        QTest::newRow("a limit of nothing still counts") << "REPORT" << qsizetype(0) << QStringList() << qsizetype(2);
        QTest::newRow("the own name only, not the folders above")
            << "ann" << qsizetype(10) << QStringList{"/home/ann"} << qsizetype(1);
        QTest::newRow("percent and space")
            << "0% s" << qsizetype(10) << QStringList{"/home/ann/100% sure.txt"} << qsizetype(1);
        QTest::newRow("a name holding it twice counts once")
            << "R" << qsizetype(10)
            << QStringList{"/home/ann/Ärger", "/home/ann/Ärger/ärger.txt", "/home/ann/report.TXT",
                           "/home/ann/100% sure.txt", "/home/ann/notes/old report.txt"}
            << qsizetype(5);
        // In SEARCHED, ärger.txt is directly followed by report.TXT, so names searched as one
        // joined text would give a false match here.
        QTest::newRow("not across one name into the next")
            << "txtrep" << qsizetype(10) << QStringList() << qsizetype(0);
        QTest::newRow("no match") << "pdf" << qsizetype(10) << QStringList() << qsizetype(0);
        // An empty text matches no name, although Qt's indexOf() would find it at the start of
        // each.
        QTest::newRow("empty text") << "" << qsizetype(10) << QStringList() << qsizetype(0);
    }
    void searches_the_names()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, limit);
        QFETCH(QStringList, paths);
        QFETCH(qsizetype, total);
        const FolderMap map = built_from(nodes(SEARCHED));
        const FolderMap::Matches matches = map.search(text, limit);
        QCOMPARE(matches.paths, paths);
        QCOMPARE(matches.total, total);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRestoreFolderMap)
#include "tst_restorefoldermap.moc"
