/*
 * Runs the two listing threads of the restore dialog directly, without the dialog, while the fetch
 * of the computer's record fails. One real backup is made before the first test, and its id serves
 * the rows that list files. Each row puts one fault in place, runs a thread to its end, reads what
 * it signalled and logged, then clears the fault and runs a second thread of the same kind. The
 * fault must be in place before the first thread starts and gone before the second does.
 */
#include "core/config.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "cyclepass.h"
#include "faultsuite.h"
#include "keyringtestmain.h"
#include "restore/snapshotsthread.h"
#include "restore/snapshotthread.h"
#include "service/api.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace corvantis;
using test::ServiceFault;

namespace {

// Bounds the run of one thread. When it passes, wait() returns false and the row fails instead of
// hanging.
constexpr int LOAD_TIMEOUT_MS = 60000;
const QString USER = QStringLiteral("alice");
const QString PASSWORD = QStringLiteral("alice-password");

// The thread of the restore dialog that meets the fault.
enum class Listing {
    Backups,  // the list of the computer's backups
    Files,  // the file list of one backup
};

QString general_log()
{
    // Reads the whole log afresh at each call. A test notes the size first and later searches only
    // from that offset, so lines of earlier rows cannot satisfy it.
    return read_text_file(get_logger().target());
}

}  // namespace

// The test table carries Listing in a QVariant; the macro has to stand at global scope, ahead of
// the class that uses the type.
Q_DECLARE_METATYPE(Listing)

// The restore dialog's two listings ask the service for the computer's record before the engine
// lists anything. Whatever way the service fails, each reports its failure once, logs the answer's
// status, and lists again once the service is well.
class TestServiceFaultsRestore : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FaultSuite> suite_;
    QString snapshot_id_;

private slots:
    void initTestCase()
    {
        suite_ = std::make_unique<test::FaultSuite>();
        QVERIFY2(suite_->ready(), qPrintable(suite_->error()));
        QVERIFY(suite_->leave_passes_to_the_tests());
        // This is the only backup made here, which is why the backups rows later expect a list of
        // exactly one.
        QCOMPARE(test::run_backup_pass().outcomes, QList<BackupThread::Outcome>{BackupThread::Outcome::Succeeded});
        snapshot_id_ = suite_->client().snapshots().first().toObject().value(QStringLiteral("id")).toString();
        // A missing id would come out of the JSON as an empty string, so it is caught here and not
        // in every files row.
        QVERIFY(!snapshot_id_.isEmpty());
    }

    void init() { suite_->begin_test(); }

    void cleanup() { suite_->end_test(); }

    void cleanupTestCase()
    {
        suite_->verify_nothing_leaked();
        suite_.reset();
    }

    void a_listing_without_the_record_fails_once_and_lists_again_data()
    {
        QTest::addColumn<Listing>("listing");
        QTest::addColumn<ServiceFault>("fault");
        // tst_restorelisting covers a computer the service does not know (404).
        for (const ServiceFault fault :
             {ServiceFault::Refused, ServiceFault::UntrustedCertificate, ServiceFault::Status401,
              ServiceFault::Status500, ServiceFault::Stalled, ServiceFault::Malformed, ServiceFault::Truncated,
              ServiceFault::MissingMembers}) {
            // Eight faults with two listings each give sixteen rows.
            QTest::addRow("backups, %s", test::fault_name(fault)) << Listing::Backups << fault;
            QTest::addRow("files, %s", test::fault_name(fault)) << Listing::Files << fault;
        }
    }
    void a_listing_without_the_record_fails_once_and_lists_again()
    {
        QFETCH(Listing, listing);
        QFETCH(ServiceFault, fault);
        const qint64 id = suite_->client().computer_id();
        QVERIFY2(suite_->faults().apply(fault, test::route::get_computer()), qPrintable(suite_->faults().error()));
        const qsizetype logged_before = general_log().size();
        // The number the thread is expected to log after "response code = " for this fault.
        const QString status = QString::number(test::status_seen(fault, 200));

        if (listing == Listing::Backups) {
            SnapshotsThread failing(id);
            QSignalSpy loaded(&failing, &SnapshotsThread::loaded);
            failing.start();
            // Once wait() has returned true the thread is over, so the spy's count is final.
            QVERIFY(failing.wait(LOAD_TIMEOUT_MS));
            QCOMPARE(loaded.size(), 1);
            QVERIFY(loaded.first().at(0).value<QList<QJsonObject>>().isEmpty());
            // This thread has one signal for both ends: an empty list with false is a failure, a
            // filled one with true a success.
            QCOMPARE(loaded.first().at(1).toBool(), false);
            QVERIFY2(general_log()
                         .mid(logged_before)
                         .contains(" ERROR Snapshots thread failed. Could not get the computer: response code = "
                                   + status + "\n"),
                     qPrintable(general_log().mid(logged_before)));

            QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
            SnapshotsThread next(id);
            QSignalSpy listed(&next, &SnapshotsThread::loaded);
            next.start();
            QVERIFY(next.wait(LOAD_TIMEOUT_MS));
            QCOMPARE(listed.size(), 1);
            QCOMPARE(listed.first().at(1).toBool(), true);
            QCOMPARE(listed.first().at(0).value<QList<QJsonObject>>().size(), 1);
        } else {
            SnapshotThread failing(snapshot_id_, id);
            QSignalSpy loaded(&failing, &SnapshotThread::loaded);
            QSignalSpy failed(&failing, &SnapshotThread::failed);
            failing.start();
            QVERIFY(failing.wait(LOAD_TIMEOUT_MS));
            // The file listing has a signal of its own for failure, so loaded must stay silent
            // here.
            QCOMPARE(loaded.size(), 0);
            QCOMPARE(failed.size(), 1);
            QVERIFY2(general_log()
                         .mid(logged_before)
                         .contains(" ERROR Snapshot thread failed. Could not get the computer: response code = "
                                   + status + "\n"),
                     qPrintable(general_log().mid(logged_before)));

            QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
            SnapshotThread next(snapshot_id_, id);
            QSignalSpy tree(&next, &SnapshotThread::loaded);
            QSignalSpy refused(&next, &SnapshotThread::failed);
            next.start();
            QVERIFY(next.wait(LOAD_TIMEOUT_MS));
            QCOMPARE(refused.size(), 0);
            QCOMPARE(tree.size(), 1);
            QCOMPARE(tree.first().at(1).toString(), config().get(key::COMPUTER_NAME));
            const auto map = tree.first().at(0).value<std::shared_ptr<const FolderMap>>();
            // The pointer is tested before the root folder is looked up, so a null map fails the
            // check without being dereferenced.
            QVERIFY(map && !map->children(u"/").isEmpty());
        }
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestServiceFaultsRestore)
#include "tst_servicefaults_restore.moc"
