#include "core/clock.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "cyclepass.h"
#include "faultsuite.h"
#include "keyringtestmain.h"
#include "service/api.h"

#include <QJsonArray>
#include <QTest>

using namespace corvantis;
using test::ServiceFault;

namespace {

const QString PASSWORD = QStringLiteral("alice-password");
const QString IDLE = QStringLiteral("Idle");
const QString MAINTENANCE = QStringLiteral("Your backup is under maintenance - try again later");
const QString EARLIER = QStringLiteral("2001-02-03 04:05:06");
const QString LONG_AGO = QStringLiteral("2000-01-01");

QList<ServiceFault> answered_faults()
{
    return {ServiceFault::Status401, ServiceFault::Status404, ServiceFault::Status500,     ServiceFault::Stalled,
            ServiceFault::Malformed, ServiceFault::Truncated, ServiceFault::MissingMembers};
}

}  // namespace

// The calls a backup pass makes to the service around a finished engine run, whose results the
// cycle does not need: the updates of the computer record (the client version before, the totals
// after) and the maintenance request. Whatever the service does with them, the backup itself
// succeeds and is recorded here; once the service is well again, the next pass reaches it. Each row
// puts its fault on all of these calls of one pass, whose maintenance is due. (Refusal and an
// untrusted certificate fail the record fetch first: tst_servicefaults_backup_preparation.)
class TestServiceFaultsBackupRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FaultSuite> suite_;

    QJsonObject record()
    {
        return suite_->service().raw_record(suite_->client().computer_id()).value_or(QJsonObject());
    }

private slots:
    void initTestCase()
    {
        suite_ = std::make_unique<test::FaultSuite>();
        QVERIFY2(suite_->ready(), qPrintable(suite_->error()));
        QVERIFY(suite_->leave_passes_to_the_tests());
    }

    void init() { suite_->begin_test(); }

    void cleanup()
    {
        suite_->end_test();
        QVERIFY(suite_->service().set_maintenance(suite_->client().computer_id(), false));
    }

    void cleanupTestCase()
    {
        suite_->verify_nothing_leaked();
        suite_.reset();
    }

    void calls_after_the_engine_that_fail_leave_the_backup_done_data()
    {
        QTest::addColumn<ServiceFault>("fault");
        for (const ServiceFault fault : answered_faults())
            QTest::addRow("%s", test::fault_name(fault)) << fault;
    }
    void calls_after_the_engine_that_fail_leave_the_backup_done()
    {
        QFETCH(ServiceFault, fault);
        const QString today = current_time().date().toString(Qt::ISODate);
        QVERIFY(update_computer(suite_->client().computer_id(),
                                {{QStringLiteral("last_backed_up_at"), EARLIER},
                                 {QStringLiteral("client_version"), QStringLiteral("0.0.1")}}));
        save_last_backed_up(QStringLiteral("Creating your first backup. This window can be safely closed."));
        QVERIFY(config().set(key::MAINTENANCE_DATE, LONG_AGO));
        QVERIFY2(suite_->faults().apply(fault, test::route::update_computer()), qPrintable(suite_->faults().error()));
        QVERIFY2(suite_->faults().apply(fault, test::route::maintenance()), qPrintable(suite_->faults().error()));

        const test::CyclePass pass = test::run_backup_pass();
        QVERIFY2(pass.ended, qPrintable(pass.log));
        QCOMPARE(pass.outcomes, QList<BackupThread::Outcome>{BackupThread::Outcome::Succeeded});
        QCOMPARE(pass.api_errors, 0);
        QVERIFY2(get_last_backed_up().startsWith(QStringLiteral("You are backed up as of ")),
                 qPrintable(get_last_backed_up()));
        // The record updates: the client version before the engine, the totals after it.
        QCOMPARE(pass.log.contains(QStringLiteral(" ERROR Computer update connection error.\n")),
                 test::is_connection_fault(fault));
        QCOMPARE(record().value(QStringLiteral("last_backed_up_at")).toString(), EARLIER);
        QCOMPARE(record().value(QStringLiteral("client_version")).toString(), QStringLiteral("0.0.1"));
        // The maintenance request: the date is saved before it, so that a failed request waits for
        // the next interval, and the status says nothing of maintenance.
        QVERIFY2(pass.log.contains(QStringLiteral(" INFO Maintenance inside IF\n")), qPrintable(pass.log));
        QVERIFY2(pass.log.contains(test::is_connection_fault(fault)
                                       ? QStringLiteral(" ERROR Computers fetch connection error.\n")
                                       : QStringLiteral(" ERROR Computers fetch failed.\n")),
                 qPrintable(pass.log));
        QCOMPARE(get_current_status(), IDLE);
        QCOMPARE(config().get(key::MAINTENANCE_DATE), today);
        QCOMPARE(record().value(QStringLiteral("maintenance")).toBool(), false);

        // Once the service is well, the next pass reaches it with both.
        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        QVERIFY(config().set(key::MAINTENANCE_DATE, LONG_AGO));
        const test::CyclePass next = test::run_backup_pass();
        QVERIFY2(next.ended, qPrintable(next.log));
        QCOMPARE(next.outcomes, QList<BackupThread::Outcome>{BackupThread::Outcome::Succeeded});
        QVERIFY(record().value(QStringLiteral("last_backed_up_at")).toString() > EARLIER);
        QCOMPARE(record().value(QStringLiteral("client_version")).toString(), VERSION);
        QCOMPARE(record().value(QStringLiteral("last_backed_up_num_files")).toInteger(), 3);
        QCOMPARE(get_current_status(), MAINTENANCE);
        QCOMPARE(record().value(QStringLiteral("maintenance")).toBool(), true);
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestServiceFaultsBackupRecords)
#include "tst_servicefaults_backup_records.moc"
