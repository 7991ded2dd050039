#include "backupfixture.h"
#include "core/atomicfile.h"
#include "core/paths.h"
#include "core/worker.h"
#include "engine/apirestic.h"
#include "keyringtestmain.h"
#include "leakwatch.h"
#include "platform/fusemounts.h"
#include "platform/platformidentity.h"
#include "program/shutdown.h"
#include "program/terminationsignals.h"
#include "restore/backupbrowsing.h"
#include "restore/backupmount.h"
#include "restore/restorethread.h"
#include "service/api.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <unistd.h>

using namespace corvantis;
using test::write_file;

namespace {

constexpr int MOUNT_TIMEOUT_MS = 120000;

// Every file below `folder` by its path there, with its bytes.
QMap<QString, QByteArray> files_below(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        QFile file(path);
        files.insert(QDir(folder).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
    }
    return files;
}

// PATH holds no FUSE helper while it lives.
class PathWithoutHelpers {
public:
    PathWithoutHelpers()
        : saved_(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(empty_.path()));
    }
    ~PathWithoutHelpers() { qputenv("PATH", saved_); }

private:
    QTemporaryDir empty_;
    QByteArray saved_;
};

}  // namespace

// A backup browsed as a folder through the engine's mount, with the real engine, FUSE and the
// local service: what the mount lists, its release however the program lets go of it (closed,
// closed anyway, the program's end on a termination signal), a mount a killed instance left, and
// the mount points and systems where nothing may be mounted.
class TestBrowseBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<test::InitializedClient> client_;
    test::LeakWatch leaks_;

    // Asks for `path` of the backup and waits until the file manager is given its folder.
    QString mount(BackupBrowsing& browsing, const QString& snapshot, const QString& path = QString())
    {
        QSignalSpy ready(&browsing, &BackupBrowsing::folder_ready);
        QSignalSpy failed(&browsing, &BackupBrowsing::failed);
        browsing.show(client_->computer_id(), snapshot, "yesterday", path);
        const bool answered = QTest::qWaitFor([&] { return !ready.isEmpty() || !failed.isEmpty(); }, MOUNT_TIMEOUT_MS);
        if (!answered || ready.isEmpty()) {
            qWarning().noquote() << client_->general_log().right(3000);
            return {};
        }
        return ready.first().first().toString();
    }

    static bool released(const BackupBrowsing& browsing)
    {
        return QTest::qWaitFor([&] { return browsing.state() == BackupBrowsing::State::Closed; }, 30000)
            && !is_mount_point(BACKUP_MOUNT_PATH());
    }

private slots:
    void initTestCase()
    {
        if (fuse_absence() != FuseAbsence::None)
            QSKIP("This machine offers no FUSE; the suite's refusals run where it does.");
    }
    void init()
    {
        leaks_.begin_test();
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
    }
    // Neither the mount's command line, nor its output, nor the log tells a password or a key.
    void cleanup()
    {
        wait_for_workers(QDeadlineTimer(30000));
        if (is_mount_point(BACKUP_MOUNT_PATH()))
            unmount_fuse(BACKUP_MOUNT_PATH(), true);
        test::verify_client_leaked_nothing(leaks_, *client_);
        client_.reset();
    }

    // The folder the file manager is given holds the same names and bytes as a restore of the
    // same backup; a later change on disk is not in it, and closing releases it.
    void a_mounted_backup_holds_what_a_restore_gives()
    {
        const QString data = client_->data_folder();
        QVERIFY(write_file(data + "/docs/plan.md", "the plan"));
        QVERIFY(write_file(data + "/docs/-rf --target=x.txt", "like an option"));
        QVERIFY(write_file(data + "/docs/Ann's \"notes\" ☃ 100%.txt", "awkward"));
        QVERIFY(write_file(data + "/docs/deep/er/.hidden", QByteArray(300000, 'x')));
        const QString snapshot = client_->back_up();
        QVERIFY(!snapshot.isEmpty());
        QVERIFY(write_file(data + "/docs/plan.md", "changed after the backup"));

        QTemporaryDir target;
        RestoreThread restoring(client_->computer_id(), snapshot, target.path(), {data}, nullptr,
                                ExistingFiles::Replace);
        QSignalSpy restored(&restoring, &RestoreThread::restored);
        restoring.start();
        QVERIFY(restoring.wait(MOUNT_TIMEOUT_MS));
        QCOMPARE(restored.size(), 1);
        const QMap<QString, QByteArray> expected = files_below(target.path() + data);
        QCOMPARE(expected.value("docs/plan.md"), QByteArray("the plan"));

        BackupBrowsing browsing(BACKUP_MOUNT_PATH());
        const QString folder = mount(browsing, snapshot, data);
        QVERIFY(!folder.isEmpty());
        QCOMPARE(browsing.state(), BackupBrowsing::State::Mounted);
        QCOMPARE(files_below(folder), expected);
        QVERIFY(!QFileInfo(folder + "/docs/plan.md").isWritable() || ::geteuid() == 0);
        QVERIFY(!QFile(folder + "/docs/new.txt").open(QIODevice::WriteOnly));

        // The same backup again gives its folder at once; its top as well.
        QSignalSpy ready(&browsing, &BackupBrowsing::folder_ready);
        browsing.show(client_->computer_id(), snapshot, "yesterday", QString());
        QCOMPARE(ready.size(), 1);
        QVERIFY(QFileInfo(ready.first().first().toString() + data).isDir());

        browsing.close();
        QVERIFY(released(browsing));
        QVERIFY(QDir(BACKUP_MOUNT_PATH()).isEmpty());
    }

    // Something inside the mount keeps it until the person closes it anyway; the program's end
    // (quit, logout, a termination signal: every worker asked to stop) does not ask.
    void a_mount_in_use_is_released_only_when_told_data()
    {
        QTest::addColumn<bool>("by_the_person");
        QTest::newRow("closed anyway") << true;
        QTest::newRow("the program ends") << false;
    }
    void a_mount_in_use_is_released_only_when_told()
    {
        QFETCH(bool, by_the_person);
        QVERIFY(write_file(client_->data_folder() + "/a.txt", "a"));
        const QString snapshot = client_->back_up();
        auto browsing = std::make_unique<BackupBrowsing>(BACKUP_MOUNT_PATH());
        const QString folder = mount(*browsing, snapshot, client_->data_folder());
        QVERIFY(!folder.isEmpty());

        QProcess inside;
        inside.setWorkingDirectory(folder);
        inside.start("sleep", {"60"});
        QVERIFY(inside.waitForStarted());
        QSignalSpy in_use(browsing.get(), &BackupBrowsing::in_use);
        browsing->close();
        QVERIFY(QTest::qWaitFor([&] { return !in_use.isEmpty(); }, 30000));
        QCOMPARE(browsing->state(), BackupBrowsing::State::Mounted);
        QVERIFY(is_mount_point(BACKUP_MOUNT_PATH()));

        if (by_the_person) {
            browsing->close(true);
            QVERIFY(released(*browsing));
        } else {
            browsing.reset();
            QCOMPARE(wait_for_workers(QDeadlineTimer(WORKER_STOP_DEADLINE)), 0);
            QVERIFY(!is_mount_point(BACKUP_MOUNT_PATH()));
        }
        inside.kill();
        inside.waitForFinished();
    }

    // The mount serves every backup of the computer: another of its backups is shown from the
    // same mount, one of another computer takes the mount's place.
    void one_mount_serves_the_computer_and_gives_way_to_another()
    {
        QVERIFY(write_file(client_->data_folder() + "/v.txt", "one"));
        const QString first = client_->back_up();
        QVERIFY(write_file(client_->data_folder() + "/v.txt", "two"));
        const QString second = client_->back_up();
        BackupBrowsing browsing(BACKUP_MOUNT_PATH());
        QSignalSpy changed(&browsing, &BackupBrowsing::changed);
        const QString one = mount(browsing, first, client_->data_folder());
        QVERIFY(!one.isEmpty());
        const qsizetype mounting_changes = changed.size();
        const QString two = mount(browsing, second, client_->data_folder());
        QCOMPARE(files_below(two).value("v.txt"), QByteArray("two"));
        QCOMPARE(files_below(one).value("v.txt"), QByteArray("one"));
        QCOMPARE(browsing.state(), BackupBrowsing::State::Mounted);
        QVERIFY(changed.size() - mounting_changes <= 1);

        QSignalSpy ready(&browsing, &BackupBrowsing::folder_ready);
        browsing.show(client_->computer_id() + 1, second, "today", QString());
        QVERIFY(QTest::qWaitFor([&] { return browsing.state() == BackupBrowsing::State::Mounting; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return browsing.state() == BackupBrowsing::State::Closed; }, MOUNT_TIMEOUT_MS));
        QVERIFY(ready.isEmpty());
        QVERIFY(!is_mount_point(BACKUP_MOUNT_PATH()));
    }

    // A backup the repository does not hold fails without waiting for the engine's time-out.
    void a_backup_not_in_the_repository_fails()
    {
        QVERIFY(write_file(client_->data_folder() + "/a.txt", "a"));
        QVERIFY(!client_->back_up().isEmpty());
        BackupBrowsing browsing(BACKUP_MOUNT_PATH());
        QSignalSpy failed(&browsing, &BackupBrowsing::failed);
        QCOMPARE(mount(browsing, "0123456789abcdef", QString()), QString());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<MountFailure>(), MountFailure::EngineFailed);
        QVERIFY(released(browsing));
    }

    // An instance killed while a backup was mounted leaves the mount and its engine behind; the
    // next start releases the mount, which ends the engine.
    void a_mount_left_by_a_killed_instance_is_released_at_start()
    {
        QVERIFY(write_file(client_->data_folder() + "/a.txt", "a"));
        QVERIFY(!client_->back_up().isEmpty());
        QVERIFY(prepare_mount_point(BACKUP_MOUNT_PATH()));
        const std::optional<ComputerRecord> record = get_computer(client_->computer_id()).record;
        QVERIFY(record);
        const auto engine = start_mount(repository_of(*record), BACKUP_MOUNT_PATH(), QString());
        QVERIFY(QTest::qWaitFor([] { return QFileInfo(BACKUP_MOUNT_PATH() + "/ids").isDir(); }, MOUNT_TIMEOUT_MS));
        QProcess inside;
        inside.setWorkingDirectory(BACKUP_MOUNT_PATH() + "/ids");
        inside.start("sleep", {"60"});
        QVERIFY(inside.waitForStarted());

        release_left_mount();
        QVERIFY(!is_mount_point(BACKUP_MOUNT_PATH()));
        QVERIFY(client_->general_log().contains("A backup mounted by an instance that was killed was released"));
        // Detached, the mount goes with the last one inside it, and the engine with it.
        inside.kill();
        inside.waitForFinished();
        QVERIFY(QTest::qWaitFor([&] { return engine->has_exited(); }, 30000));
    }

    // Only an empty folder of the user's own, that nobody else may enter, becomes a mount point;
    // anything else stays as it was.
    void a_mount_point_that_is_not_fit_is_refused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("holds a file") << "not empty";
        QTest::newRow("open to others") << "open";
        QTest::newRow("a file") << "file";
        QTest::newRow("a link to a folder") << "link";
        QTest::newRow("someone else's") << "foreign";
        QTest::newRow("fit") << "fit";
    }
    void a_mount_point_that_is_not_fit_is_refused()
    {
        QFETCH(QString, kind);
        QTemporaryDir place;
        const QString point = place.filePath("backup");
        if (kind == "file") {
            QVERIFY(write_file(point, "mine"));
        } else if (kind == "link") {
            QVERIFY(QDir().mkdir(place.filePath("elsewhere"), PRIVATE_FOLDER));
            QVERIFY(QFile::link(place.filePath("elsewhere"), point));
        } else {
            QVERIFY(QDir().mkdir(point, PRIVATE_FOLDER));
            if (kind == "not empty")
                QVERIFY(write_file(point + "/kept.txt", "kept"));
            if (kind == "open")
                QVERIFY(QFile::setPermissions(point, PRIVATE_FOLDER | QFileDevice::ReadOther | QFileDevice::ExeOther));
            if (kind == "foreign") {
                if (::geteuid() != 0)
                    QSKIP("Only the superuser can give a folder away.");
                QCOMPARE(::chown(QFile::encodeName(point).constData(), 65534, 65534), 0);
            }
        }
        const Result prepared = prepare_mount_point(point);
        QCOMPARE(bool(prepared), kind == "fit");
        if (kind == "not empty")
            QCOMPARE(files_below(point).value("kept.txt"), QByteArray("kept"));
        if (kind == "file")
            QVERIFY(QFileInfo(point).isFile());
    }

    // Without FUSE's device or its helper, or on a system without FUSE, browsing says which part
    // is missing at once, and the mount is never tried.
    void a_system_without_fuse_says_so_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<FuseAbsence>("absence");
        QTest::newRow("no device") << "device" << FuseAbsence::NoDevice;
        QTest::newRow("a device that cannot be opened") << "refused" << FuseAbsence::DeviceRefused;
        QTest::newRow("no fusermount3") << "helper" << FuseAbsence::NoHelper;
        QTest::newRow("Windows") << "system" << FuseAbsence::NotOnThisSystem;
    }
    void a_system_without_fuse_says_so()
    {
        QFETCH(QString, missing);
        QFETCH(FuseAbsence, absence);
        QTemporaryDir folder;
        std::optional<PathWithoutHelpers> no_helpers;
        if (missing == "helper")
            no_helpers.emplace();
        if (missing == "system")
            set_platform_identity("win32");
        const QString device
            = missing == "device" ? folder.filePath("fuse") : (missing == "refused" ? folder.path() : "/dev/fuse");
        const FuseAbsence found = fuse_absence(device);
        reset_platform_identity();
        QCOMPARE(found, absence);
    }
    void a_missing_helper_fails_the_mount_at_once()
    {
        const PathWithoutHelpers no_helpers;
        BackupBrowsing browsing(BACKUP_MOUNT_PATH());
        QSignalSpy failed(&browsing, &BackupBrowsing::failed);
        browsing.show(client_->computer_id(), "0123456789abcdef", "yesterday", QString());
        QVERIFY(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 10000));
        QCOMPARE(failed.first().at(0).value<MountFailure>(), MountFailure::NoFuse);
        QCOMPARE(failed.first().at(1).value<FuseAbsence>(), FuseAbsence::NoHelper);
        QVERIFY(released(browsing));
        QVERIFY(!QFileInfo::exists(BACKUP_MOUNT_PATH()));
    }

    void only_paths_inside_a_backup_are_mounted_paths_data()
    {
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a folder") << "4f1e2d3c99"
                                  << "/home/ann/Documents"
                                  << "/m/ids/4f1e2d3c/home/ann/Documents";
        QTest::newRow("the top") << "4f1e2d3c99"
                                 << ""
                                 << "/m/ids/4f1e2d3c";
        QTest::newRow("the root") << "4f1e2d3c99"
                                  << "/"
                                  << "/m/ids/4f1e2d3c";
        QTest::newRow("climbing out") << "4f1e2d3c99"
                                      << "/../../etc"
                                      << "";
        QTest::newRow("not an engine id") << "../../x"
                                          << "/home"
                                          << "";
        QTest::newRow("too short an id") << "4f1e"
                                         << "/home"
                                         << "";
    }
    void only_paths_inside_a_backup_are_mounted_paths()
    {
        QFETCH(QString, snapshot);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(mounted_path("/m", snapshot, path), expected);
    }

    // Last, since the program's end, once asked for, stays: a termination signal ends the main
    // loop, and the program's end releases the mount even with something inside it.
    void a_termination_signal_releases_the_mount()
    {
        QVERIFY(write_file(client_->data_folder() + "/a.txt", "a"));
        const QString snapshot = client_->back_up();
        BackupBrowsing browsing(BACKUP_MOUNT_PATH());
        const QString folder = mount(browsing, snapshot, client_->data_folder());
        QVERIFY(!folder.isEmpty());
        QProcess inside;
        inside.setWorkingDirectory(folder);
        inside.start("sleep", {"60"});
        QVERIFY(inside.waitForStarted());

        quit_on_termination_signals();
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(stop_program_work().workers_left, 0);
        QVERIFY(!is_mount_point(BACKUP_MOUNT_PATH()));
        QVERIFY(client_->general_log().contains("it is detached and goes once nobody uses it"));
        inside.kill();
        inside.waitForFinished();
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestBrowseBackup)
#include "tst_browsebackup.moc"
