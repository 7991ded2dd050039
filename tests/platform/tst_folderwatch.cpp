#include "core/paths.h"
#include "enginerepository.h"
#include "platform/folderwatch.h"
#include "platform/fusemounts.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace corvantis;
using State = FolderWatch::State;
using Change = std::function<bool(const QString& root)>;

Q_DECLARE_METATYPE(Change)

namespace {

// A small tree: two files at the top, a folder with one, a folder left out and an empty one.
bool make_tree(const QString& root)
{
    return test::write_file(root + "/a.txt", "a") && test::write_file(root + "/b.txt", "bb")
        && test::write_file(root + "/docs/c.txt", "ccc") && test::write_file(root + "/cache/d.bin", "dddd")
        && QDir().mkpath(root + "/empty");
}

bool rename(const QString& from, const QString& to)
{
    return QFile::rename(from, to);
}

}  // namespace

// The watch over the selected folders, on real folders of this machine and a real FUSE mount.
class TestFolderWatch : public QObject {
    Q_OBJECT
private slots:
    void every_kind_of_change_is_heard_and_reading_is_not_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("heard");
        QTest::newRow("nothing") << Change([](const QString&) { return true; }) << false;
        QTest::newRow("a file read") << Change([](const QString& root) {
            return test::read_file(root + "/docs/c.txt") == "ccc";
        }) << false;
        QTest::newRow("a new file") << Change([](const QString& root) {
            return test::write_file(root + "/new.txt", "n");
        }) << true;
        QTest::newRow("a file changed deep down")
            << Change([](const QString& root) { return test::write_file(root + "/docs/c.txt", "changed"); }) << true;
        QTest::newRow("a file removed") << Change([](const QString& root) { return QFile::remove(root + "/b.txt"); })
                                        << true;
        QTest::newRow("a file renamed") << Change([](const QString& root) {
            return rename(root + "/a.txt", root + "/a2.txt");
        }) << true;
        QTest::newRow("a new folder") << Change([](const QString& root) { return QDir().mkpath(root + "/empty/sub"); })
                                      << true;
        QTest::newRow("permissions changed")
            << Change([](const QString& root) { return QFile::setPermissions(root + "/a.txt", QFile::ReadOwner); })
            << true;
        QTest::newRow("inside an excluded folder") << Change([](const QString& root) {
            return test::write_file(root + "/cache/d.bin", "changed") && test::write_file(root + "/cache/e.bin", "e");
        }) << false;
        QTest::newRow("the excluded folder removed")
            << Change([](const QString& root) { return QDir(root + "/cache").removeRecursively(); }) << false;
        QTest::newRow("in a folder with an excluded name's case changed")
            << Change([](const QString& root) { return test::write_file(root + "/Cache/x.txt", "x"); }) << false;
    }
    void every_kind_of_change_is_heard_and_reading_is_not()
    {
        QFETCH(Change, change);
        QFETCH(bool, heard);
        QTemporaryDir folder;
        const QString root = folder.path() + "/chosen";
        QVERIFY(make_tree(root));
        QVERIFY(QDir().mkpath(root + "/Cache"));
        FolderWatch watch;
        watch.arm({{root}, {root + "/CACHE"}});
        QCOMPARE(watch.report().state, State::Quiet);
        QVERIFY(change(root));
        // A change made before the question is in its answer, without waiting.
        const FolderWatch::Report report = watch.report();
        QCOMPARE(report.state, heard ? State::Changed : State::Quiet);
        if (heard)
            QVERIFY2(report.detail.startsWith(root), qPrintable(report.detail));
    }

    // A file chosen on its own is watched through its name in its folder; its neighbours do not
    // count, its replacement by a rename, as editors save, does.
    void a_file_chosen_alone_counts_without_its_neighbours()
    {
        QTemporaryDir folder;
        const QString chosen = folder.filePath("chosen.txt");
        QVERIFY(test::write_file(chosen, "1") && test::write_file(folder.filePath("neighbour.txt"), "n"));
        FolderWatch watch;
        watch.arm({{chosen}, {}});
        QVERIFY(test::write_file(folder.filePath("neighbour.txt"), "changed"));
        QVERIFY(test::write_file(folder.filePath("other.txt"), "new"));
        QCOMPARE(watch.report().state, State::Quiet);
        QVERIFY(test::write_file(folder.filePath("chosen.txt.new"), "2"));
        QCOMPARE(watch.report().state, State::Quiet);
        QVERIFY(QFile::remove(chosen) && rename(folder.filePath("chosen.txt.new"), chosen));
        QCOMPARE(watch.report().state, State::Changed);
    }

    // The first change ends the watch; arming again starts from nothing, and a root that does not
    // exist is left to the caller.
    void arming_again_starts_afresh()
    {
        QTemporaryDir folder;
        QVERIFY(make_tree(folder.path()));
        FolderWatch watch;
        QCOMPARE(watch.report().state, State::Unarmed);
        watch.arm({{folder.path(), folder.filePath("not-there")}, {}});
        QVERIFY(test::write_file(folder.filePath("a.txt"), "changed"));
        QCOMPARE(watch.report().state, State::Changed);
        QVERIFY(test::write_file(folder.filePath("b.txt"), "changed"));
        QCOMPARE(watch.report().state, State::Changed);
        watch.arm({{folder.path()}, {}});
        QCOMPARE(watch.report().state, State::Quiet);
        QVERIFY(QDir(folder.filePath("docs")).removeRecursively());
        QCOMPARE(watch.report().state, State::Changed);
        watch.disarm();
        QCOMPARE(watch.report().state, State::Unarmed);
    }

    // A FUSE file system inside the selection is written by a process of its own: the watch says it
    // cannot cover it rather than staying quiet.
    void a_fuse_mount_inside_the_selection_cannot_be_watched()
    {
        if (fuse_absence(QStringLiteral("/dev/fuse")) != FuseAbsence::None)
            QSKIP("FUSE is not usable on this machine");
        const EngineRepository repository({"file.txt"});
        QVERIFY(repository.ready());
        QTemporaryDir folder;
        const QString mount_point = folder.filePath("backups");
        QVERIFY(QDir().mkpath(mount_point) && test::write_file(folder.filePath("own.txt"), "o"));
        QProcess engine;
        QProcessEnvironment environment = repository.environment();
        // The engine mounts through the system's FUSE helper, which it finds on PATH.
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        engine.setProcessEnvironment(environment);
        engine.start(RESTIC_PATH(), {"mount", "--no-lock", mount_point});
        QTRY_VERIFY_WITH_TIMEOUT(is_mount_point(mount_point), 60000);
        FolderWatch watch;
        watch.arm({{folder.path()}, {}});
        const FolderWatch::Report report = watch.report();
        QCOMPARE(report.state, State::Unwatchable);
        QVERIFY2(report.detail.contains(mount_point), qPrintable(report.detail));
        // Left out, it is no reason to give up.
        watch.arm({{folder.path()}, {mount_point}});
        QCOMPARE(watch.report().state, State::Quiet);
        watch.disarm();
        QCOMPARE(unmount_fuse(mount_point, true), Unmounting::Released);
        QVERIFY(engine.waitForFinished(30000));
    }
};

QTEST_GUILESS_MAIN(TestFolderWatch)
#include "tst_folderwatch.moc"
