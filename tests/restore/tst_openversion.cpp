#include "backupfixture.h"
#include "core/paths.h"
#include "keyringtestmain.h"
#include "leakwatch.h"
#include "restore/openedversions.h"
#include "restore/openversionthread.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace corvantis;
using test::read_file;
using test::write_file;

namespace {

constexpr int OPEN_TIMEOUT_MS = 120000;

// The owner's, the group's and the others' rights, without what the running user may do (which is
// everything for the superuser).
QFileDevice::Permissions mode_of(const QString& path)
{
    return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

QByteArray random_bytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// One opening run to its end, with what it reported.
struct Opening {
    Opening(qint64 computer_id, const QString& snapshot_id, const QString& path)
        : thread(computer_id, snapshot_id, path)
        , opened(&thread, &OpenVersionThread::opened)
        , failed(&thread, &OpenVersionThread::failed)
    {
        thread.start();
    }
    bool finish() { return thread.wait(OPEN_TIMEOUT_MS); }
    QString file() const { return opened.isEmpty() ? QString() : opened.first().first().toString(); }

    OpenVersionThread thread;
    QSignalSpy opened;
    QSignalSpy failed;
};

}  // namespace

// Old versions of a file opened without a restore, with the real engine against the local
// service: the exact bytes of each version, read-only in a private folder, and nothing left once
// they are removed.
class TestOpenVersion : public QObject {
    Q_OBJECT

    std::unique_ptr<test::InitializedClient> client_;
    test::LeakWatch leaks_;

private slots:
    void init()
    {
        leaks_.begin_test();
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
    }
    void cleanup()
    {
        remove_opened_versions();
        // Neither the engine's command line nor the log tells a password or a key.
        test::verify_client_leaked_nothing(leaks_, *client_);
        client_.reset();
    }

    // Three versions of one file, under names a command line could take for something else, and
    // a large one: each opens with the bytes it had in its backup.
    void each_version_opens_with_its_own_bytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("plain") << "plan.md" << qsizetype(3000);
        QTest::newRow("like an option") << "-rf --target=x.txt" << qsizetype(100);
        QTest::newRow("spaces, quotes and more") << "Ann's \"notes\" ☃ 100%.txt" << qsizetype(10);
        QTest::newRow("large") << "disk image.bin" << qsizetype(20 * 1024 * 1024);
    }
    void each_version_opens_with_its_own_bytes()
    {
        QFETCH(QString, name);
        QFETCH(qsizetype, size);
        const QString path = QDir(client_->data_folder()).filePath("docs/" + name);
        QList<QByteArray> contents;
        QStringList snapshots;
        for (int version = 0; version < 3; ++version) {
            contents << random_bytes(size + version);
            QVERIFY(write_file(path, contents.last()));
            snapshots << client_->back_up();
            QVERIFY(!snapshots.last().isEmpty());
        }
        for (int version = 0; version < 3; ++version) {
            Opening opening(client_->computer_id(), snapshots.at(version), path);
            QVERIFY(opening.finish());
            QCOMPARE(opening.failed.size(), 0);
            const QString file = opening.file();
            QCOMPARE(QFileInfo(file).fileName(), name);
            QVERIFY2(read_file(file) == contents.at(version), qPrintable(file));
            QCOMPARE(mode_of(file), QFileDevice::ReadOwner);
            for (const QString& folder : {QFileInfo(file).absolutePath(), OPENED_VERSIONS_PATH()})
                QCOMPARE(mode_of(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        }
        remove_opened_versions();
        QVERIFY(!QFileInfo::exists(OPENED_VERSIONS_PATH()));
    }

    // Open and Compare may fetch one version at the same moment: both get the whole file, and
    // nothing else is left beside it.
    void one_version_fetched_twice_at_once_opens_whole_for_both()
    {
        const QString path = QDir(client_->data_folder()).filePath("twice.bin");
        const QByteArray content = random_bytes(8 * 1024 * 1024);
        QVERIFY(write_file(path, content));
        const QString snapshot = client_->back_up();
        QVERIFY(!snapshot.isEmpty());
        Opening first(client_->computer_id(), snapshot, path);
        Opening second(client_->computer_id(), snapshot, path);
        QVERIFY(first.finish() && second.finish());
        QCOMPARE(first.file(), second.file());
        QVERIFY(read_file(first.file()) == content);
        QCOMPARE(QDir(QFileInfo(first.file()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"twice.bin"});
    }

    // A file that the backup does not hold is a failure, and leaves nothing half written.
    void a_file_the_backup_lacks_fails()
    {
        QVERIFY(write_file(QDir(client_->data_folder()).filePath("here.txt"), "here"));
        const QString snapshot = client_->back_up();
        QVERIFY(!snapshot.isEmpty());
        const QString missing = QDir(client_->data_folder()).filePath("never there.txt");
        Opening opening(client_->computer_id(), snapshot, missing);
        QVERIFY(opening.finish());
        QCOMPARE(opening.failed.size(), 1);
        QCOMPARE(opening.opened.size(), 0);
        const QString file = opened_version_path(snapshot, missing);
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void only_engine_ids_and_file_names_make_a_place_data()
    {
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("placed");
        QTest::newRow("an engine id and a file") << "4f1e2d3c"
                                                 << "/home/ann/a.txt" << true;
        QTest::newRow("a climbing id") << "../../etc"
                                       << "/home/ann/a.txt" << false;
        QTest::newRow("an id in capitals") << "4F1E2D3C"
                                           << "/home/ann/a.txt" << false;
        QTest::newRow("no file name") << "4f1e2d3c"
                                      << "/home/ann/" << false;
        QTest::newRow("a climbing name") << "4f1e2d3c"
                                         << "/home/ann/.." << false;
    }
    void only_engine_ids_and_file_names_make_a_place()
    {
        QFETCH(QString, snapshot);
        QFETCH(QString, path);
        QFETCH(bool, placed);
        const QString file = opened_version_path(snapshot, path);
        QCOMPARE(!file.isEmpty(), placed);
        if (placed)
            QVERIFY(file.startsWith(OPENED_VERSIONS_PATH() + "/"));
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestOpenVersion)
#include "tst_openversion.moc"
