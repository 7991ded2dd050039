/*
 * Checks that ticked paths, turned into patterns, make the engine restore just the chosen files. A
 * repository is filled once with awkward names, mixed short names and 20,000 numbered files, and
 * its listing becomes the folder map; both are shared by the tests, which only read them. Each
 * test passes ticked paths and the map to selection_patterns, makes a RestoreFilter of the
 * patterns and compares what the engine brings back with the expected files. Files are named by
 * relative paths in the repository and by absolute ones when ticked.
 */
#include "engine/foldermap.h"
#include "engine/restorefilter.h"
#include "enginerepository.h"
#include "restore/restoreselection.h"

#include <QTest>

#include <functional>

using namespace corvantis;

namespace {

// Names that a glob pattern, a bracket, a pattern file or a shell would read as something else,
// and names that begin other names, all in one folder.
const QStringList AWKWARD_NAMES{
    "a b",   "a*b",    "axb",   "a?b", "a[1]",     "a1",        "a\\b",     "$HOME", "x$y",
    "x$",    "trail ", "trail", "%20", "ünï cödé", "new\nline", "newxline", "**",    "#hash",
    "{a,b}", "]",      "a-c",   "a^b", "ab",       "abc",       "b",        "日本",  "日",
};

constexpr int MANY = 20000;

// The number is padded to five digits, so 42 gives "many/file 00042.txt". All names have one
// length, and neighbouring numbers share their leading digits, which lets a few patterns cover
// long runs.
QString many(int i)
{
    return QStringLiteral("many/file %1.txt").arg(i, 5, 10, QLatin1Char('0'));
}

// A fixed sequence of numbers that looks random, so that a failing case can be run again.
class Sequence {
public:
    // Gives a number from 0 to below - 1, so below must not be 0. The state wraps at 32 bits as
    // unsigned arithmetic does; its lowest 8 bits are dropped because they repeat after short
    // periods in a generator of this kind.
    quint32 next(quint32 below)
    {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) % below;
    }

private:
    // Every new Sequence starts here, so mixed_names() returns the same list at each call. The
    // repository and the test data are built from separate calls and rely on that.
    quint32 state_ = 20261215;
};

// Names made of few characters, so that many share their beginnings and many end inside others.
QStringList mixed_names()
{
    const QString alphabet = QStringLiteral("ab1ü日 -]$");
    Sequence sequence;
    QStringList names;
    // Repeated names are skipped until 400 different ones are found. Nine characters in lengths 1
    // to 4 allow 9 + 81 + 729 + 6561 = 7380 names, so the loop can end.
    while (names.size() < 400) {
        QString name;
        const quint32 length = 1 + sequence.next(4);
        for (quint32 i = 0; i < length; ++i)
            name += alphabet.at(sequence.next(quint32(alphabet.size())));
        name = QStringLiteral("mixed/") + name;
        if (!names.contains(name))
            names << name;
    }
    return names;
}

QStringList in_folder(const QString& folder, const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names)
        paths << folder + u'/' + name;
    return paths;
}

QStringList all_files()
{
    QStringList files = in_folder("odd", AWKWARD_NAMES);
    files << "odd/dir/in"
          << "odd/dir/sub/deep" << mixed_names();
    for (int i = 0; i < MANY; ++i)
        files << many(i);
    return files;
}

QStringList absolute(const QStringList& relative_paths)
{
    QStringList paths;
    for (const QString& path : relative_paths)
        paths << u'/' + path;
    return paths;
}

QStringList many_where(const std::function<bool(int)>& ticked)
{
    QStringList files;
    for (int i = 0; i < MANY; ++i) {
        if (ticked(i))
            files << many(i);
    }
    return files;
}

}  // namespace

class TestRestoreSelection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        repository_ = std::make_unique<EngineRepository>(all_files());
        QVERIFY(repository_->ready());
        FolderMapBuilder builder;
        const QList<QByteArray> lines = repository_->listing();
        QVERIFY(!lines.isEmpty());
        for (const QByteArray& line : lines)
            QVERIFY(builder.add_line(std::string_view(line.constData(), std::size_t(line.size()))));
        // A failed check above leaves this function early, and Qt Test then runs none of the
        // tests, so they never meet a half-built map.
        map_ = builder.finish();
    }

    // The files to restore are ticked one by one, as in a tree whose folders are opened; the
    // engine brings back exactly those, each with its content, through few patterns.
    void ticked_files_restore_exactly_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("restored");
        QTest::addColumn<int>("most_patterns");

        const QStringList odd = in_folder("odd", AWKWARD_NAMES);
        for (const QString& left_out : odd) {
            QStringList ticked = odd;
            ticked.removeOne(left_out);
            // One name is left out and "odd/dir" is ticked as a folder, which must bring back both
            // files below it. The ticked paths number odd.size(), so the limit allows one pattern
            // for each.
            QTest::addRow("a folder but %s", qPrintable(left_out))
                << absolute(ticked + QStringList{"odd/dir"}) << ticked + QStringList{"odd/dir/in", "odd/dir/sub/deep"}
                << odd.size();
            QTest::addRow("only %s", qPrintable(left_out)) << absolute({left_out}) << QStringList{left_out} << 1;
        }

        const QStringList mixed = mixed_names();
        Sequence sequence;
        QStringList some_mixed;
        for (const QString& name : mixed) {
            if (sequence.next(3) != 0)
                some_mixed << name;
        }
        QTest::newRow("names that begin other names, two in three ticked")
            << absolute(some_mixed) << some_mixed << int(some_mixed.size());

        const QStringList all_but_one = many_where([](int i) { return i != 12345; });
        QTest::newRow("19,999 of 20,000 files") << absolute(all_but_one) << all_but_one << 10;
        const QStringList four_in_five = many_where([](int i) { return i % 5 != 0; });
        QTest::newRow("every fifth file left out") << absolute(four_in_five) << four_in_five << 10;
        const QStringList first = many_where([](int i) { return i < 12345; });
        QTest::newRow("the first 12,345 files") << absolute(first) << first << 10;
    }
    void ticked_files_restore_exactly()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, restored);
        QFETCH(int, most_patterns);
        const QStringList patterns = selection_patterns(ticked, map_);
        // The failure message is cut to 40 patterns, since a selection that was not condensed
        // could give thousands.
        QVERIFY2(patterns.size() <= most_patterns, qPrintable(patterns.mid(0, 40).join(u'|')));
        const RestoreFilter filter = RestoreFilter::from_patterns(patterns);
        QVERIFY(filter.ready());
        QCOMPARE(repository_->restore(filter.arguments()), EngineRepository::expected(restored));
    }

    void names_the_map_does_not_hold_keep_their_own_pattern()
    {
        // The first path is missing from a folder the map knows, the last lies in an unknown
        // folder. Each still gets a pattern with its special characters in brackets: "[" becomes
        // "[[]" and "*" becomes "[*]". They match nothing, so only "a1" is restored.
        const QStringList patterns = selection_patterns({"/odd/gone[1]", "/odd/a1", "/nowhere/x*"}, map_);
        QVERIFY(patterns.contains("/odd/gone[[]1]"));
        QVERIFY(patterns.contains("/nowhere/x[*]"));
        QCOMPARE(repository_->restore(RestoreFilter::from_patterns(patterns).arguments()),
                 EngineRepository::expected({"odd/a1"}));
    }

private:
    std::unique_ptr<EngineRepository> repository_;
    FolderMap map_;
};

QTEST_GUILESS_MAIN(TestRestoreSelection)
#include "tst_restoreselection.moc"
