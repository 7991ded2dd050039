/*
 * Checks that the arguments a RestoreFilter makes from chosen paths bring back exactly the files
 * those paths name. Most tests restore from one shared EngineRepository, filled once with names
 * that are easy to misread, and compare the result with the expected names. The others look at the
 * arguments and patterns themselves. A filter must outlive the use of its arguments, because a
 * long selection lies in a file that disappears with it.
 */
#include "engine/restorefilter.h"
#include "enginerepository.h"

#include <QFileInfo>
#include <QTest>

using namespace corvantis;

namespace {

// Names that a glob pattern, a pattern file or a shell would read as something else.
const QStringList AWKWARD_NAMES{
    "a b",    "a*b",   "axb", "a?b",      "a[1]",      "a1",       "a\\b", "$HOME", "x$y",   "x$",
    "trail ", "trail", "%20", "ünï cödé", "new\nline", "newxline", "**",   "#hash", "{a,b}", "]",
};

// Must stay large enough for a selection of this many long names to be moved to a file; with
// fewer, the tests of that path would quietly test the short one.
constexpr int MANY = 300;

QString many(int i)
{
    return QStringLiteral("many/a file with a rather long name, number %1").arg(i);
}

// Repository names are relative, while a selection holds absolute paths.
QStringList absolute(const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names)
        paths << u'/' + name;
    return paths;
}

QStringList all_files()
{
    QStringList names = AWKWARD_NAMES;
    names << "dir/in"
          << "dir/sub/deep"
          << "dirx/in";
    for (int i = 0; i < MANY; ++i)
        names << many(i);
    return names;
}

}  // namespace

class TestRestoreFilter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The awkward names, a folder "dir" beside "dirx", and "many" with enough files with long
        // names that choosing them overflows a command line.
        repository_ = std::make_unique<EngineRepository>(all_files());
        QVERIFY(repository_->ready());
    }

    void each_name_restores_itself_alone_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : AWKWARD_NAMES)
            QTest::newRow(qPrintable(name)) << name;
    }
    // The names are picked to catch one another: read as a glob, "/a*b" would also restore "axb"
    // and "a b", and "/a[1]" would restore "a1" instead of itself.
    void each_name_restores_itself_alone()
    {
        QFETCH(QString, name);
        const RestoreFilter filter({u'/' + name});
        QVERIFY(filter.ready());
        QCOMPARE(filter.arguments().first(), QStringLiteral("--include"));
        QCOMPARE(repository_->restore(filter.arguments()), EngineRepository::expected({name}));
    }

    void selections_restore_exactly_what_they_name_data()
    {
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("restored");
        QTest::newRow("a folder, not its namesake with a longer name")
            << QStringList{"/dir"} << QStringList{"dir/in", "dir/sub/deep"};
        QTest::newRow("an opened folder with all its items")
            << QStringList{"/dir", "/dir/in", "/dir/sub", "/dir/sub/deep"} << QStringList{"dir/in", "dir/sub/deep"};
        // The root covers whatever else is selected beside it, so the narrower entries must not
        // limit the result.
        QTest::newRow("everything below the root") << QStringList{"/", "/dir", "/a b"} << all_files();
        QTest::newRow("nothing chosen restores everything") << QStringList() << all_files();
        QStringList almost_all_many;
        // Starts at 1, so that file 0 stays out and the result differs from a restore of
        // everything.
        for (int i = 1; i < MANY; ++i)
            almost_all_many << many(i);
        QTest::newRow("a selection too long for a command line, with every awkward name")
            << absolute(almost_all_many + AWKWARD_NAMES) << almost_all_many + AWKWARD_NAMES;
    }
    void selections_restore_exactly_what_they_name()
    {
        QFETCH(QStringList, selection);
        QFETCH(QStringList, restored);
        const RestoreFilter filter(selection);
        QVERIFY(filter.ready());
        QCOMPARE(repository_->restore(filter.arguments()), EngineRepository::expected(restored));
    }

    void a_long_selection_goes_through_a_private_file_that_ends_with_the_filter()
    {
        QStringList selection;
        for (int i = 0; i < MANY; ++i)
            selection << u'/' + many(i);
        selection << "/new\nline";
        QString file;
        {
            // The inner block ends the filter's life, so that the checks after it can see the
            // clean-up.
            const RestoreFilter filter(selection);
            QVERIFY(filter.ready());
            const QStringList arguments = filter.arguments();
            // Two options with a value each: the file for the ordinary names, and a separate
            // --include for the name with the line break.
            QCOMPARE(arguments.size(), 4);
            QCOMPARE(arguments.at(0), QStringLiteral("--include-file"));
            // A name with a line break cannot be a line of the file.
            QCOMPARE(arguments.mid(2), (QStringList{"--include", "/new\nline"}));
            file = arguments.at(1);
            // The mask drops Qt's owner bits and keeps those for user, group and others, so
            // equality also proves that group and others have no access.
            QCOMPARE(QFileInfo(file).permissions() & 0x0fff, QFile::ReadUser | QFile::WriteUser);
            QCOMPARE(QFileInfo(QFileInfo(file).path()).permissions() & 0x0fff,
                     QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        }
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(QFileInfo(file).path()));
    }

    void patterns_put_wildcards_in_brackets_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("plain") << "/home/ann/a b.txt"
                               << "/home/ann/a b.txt";
        // Each wildcard becomes a bracket group of one character: "*" turns into "[*]" and "["
        // into "[[]". A "]" without an open group is literal and stays.
        QTest::newRow("wildcards") << "/x*?[y]"
                                   << "/x[*][?][[]y]";
        // Within the brackets a backslash still escapes, so it is doubled: the pattern reads
        // /a[\\]b.
        QTest::newRow("backslash") << "/a\\b"
                                   << "/a[\\\\]b";
        QTest::newRow("dollar and percent stay on a command line") << "/$HOME %20"
                                                                   << "/$HOME %20";
    }
    void patterns_put_wildcards_in_brackets()
    {
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        QCOMPARE(include_pattern(path), pattern);
    }

private:
    std::unique_ptr<EngineRepository> repository_;
};

QTEST_GUILESS_MAIN(TestRestoreFilter)
#include "tst_restorefilter.moc"
