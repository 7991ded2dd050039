#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "cyclepass.h"
#include "faultsuite.h"
#include "keyringtestmain.h"
#include "service/api.h"
#include "service/hostname.h"

#include <QJsonArray>
#include <QTest>

using namespace corvantis;
using test::ServiceFault;

namespace {

const QString IDLE = QStringLiteral("Idle");

// How a pass ends when a service call of its preparation fails.
enum class PassEnd {
    Unreachable,  // the computer's record could not be fetched for want of a connection
    ApiError,  // no usable record: the window is to ask for a new sign-in
    QuotaUnreadable,  // the storage quota could not be read: this cycle ends, the next comes as usual
};

// The call of the preparation that fails.
enum class Step {
    EveryCall,
    RecordFetch,
    Registration,  // the record is lost once (404), so that the pass registers the computer again
    Quota,
};

}  // namespace

Q_DECLARE_METATYPE(PassEnd)
Q_DECLARE_METATYPE(Step)

// The calls a backup pass makes to the service before the engine runs, each failing in every way
// the service can fail: the pass ends as the cycle's error handling says, runs no engine, and the
// next pass, once the service is well again, backs up with the real engine.
class TestServiceFaultsBackupPreparation : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FaultSuite> suite_;

    // The time of the last whole backup, as the backup itself records it on the service.
    QString last_backed_up_at()
    {
        return suite_->service()
            .raw_record(suite_->client().computer_id())
            .value_or(QJsonObject())
            .value(QStringLiteral("last_backed_up_at"))
            .toString();
    }

private slots:
    void initTestCase()
    {
        suite_ = std::make_unique<test::FaultSuite>();
        QVERIFY2(suite_->ready(), qPrintable(suite_->error()));
        QVERIFY(suite_->leave_passes_to_the_tests());
    }

    void init() { suite_->begin_test(); }

    void cleanup() { suite_->end_test(); }

    void cleanupTestCase()
    {
        suite_->verify_nothing_leaked();
        suite_.reset();
    }

    void a_failed_preparation_ends_the_pass_and_the_next_backs_up_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<ServiceFault>("fault");
        QTest::addColumn<PassEnd>("end");
        // A service that cannot be reached fails the first call, whichever it is; the pass ends
        // at the fetch of the record, the one call whose connection failure it heeds.
        for (const ServiceFault fault : {ServiceFault::Refused, ServiceFault::UntrustedCertificate})
            QTest::addRow("every call, %s", test::fault_name(fault))
                << Step::EveryCall << fault << PassEnd::Unreachable;
        // tst_backupthread covers the record fetch refused with 401 and the lost record (404).
        for (const ServiceFault fault : {ServiceFault::Status500, ServiceFault::Stalled, ServiceFault::Malformed,
                                         ServiceFault::Truncated, ServiceFault::MissingMembers}) {
            QTest::addRow("record fetch, %s", test::fault_name(fault))
                << Step::RecordFetch << fault
                << (test::is_connection_fault(fault) ? PassEnd::Unreachable : PassEnd::ApiError);
        }
        // tst_backupthread covers the registration refused with 500.
        for (const ServiceFault fault :
             {ServiceFault::Status401, ServiceFault::Status404, ServiceFault::Stalled, ServiceFault::Malformed,
              ServiceFault::Truncated, ServiceFault::MissingMembers})
            QTest::addRow("registration, %s", test::fault_name(fault))
                << Step::Registration << fault << PassEnd::ApiError;
        // tst_backupthread covers a quota answer that is not JSON.
        for (const ServiceFault fault : {ServiceFault::Status401, ServiceFault::Status404, ServiceFault::Status500,
                                         ServiceFault::Stalled, ServiceFault::Truncated, ServiceFault::MissingMembers})
            QTest::addRow("quota, %s", test::fault_name(fault)) << Step::Quota << fault << PassEnd::QuotaUnreadable;
    }
    void a_failed_preparation_ends_the_pass_and_the_next_backs_up()
    {
        QFETCH(Step, step);
        QFETCH(ServiceFault, fault);
        QFETCH(PassEnd, end);
        const qint64 computer_id = suite_->client().computer_id();
        const QString backed_up_before = last_backed_up_at();
        const qsizetype reports_before = suite_->watch().reports().size();
        save_current_status(QStringLiteral("Preparing for backup"));

        switch (step) {
        case Step::EveryCall:
        case Step::RecordFetch:
            QVERIFY2(suite_->faults().apply(fault, test::route::get_computer()), qPrintable(suite_->faults().error()));
            break;
        case Step::Registration:
            QVERIFY(suite_->service().fault({"GET", test::route::get_computer().path_pattern, 404, 0, QString(), 1}));
            QVERIFY2(suite_->faults().apply(fault, test::route::create_computer()),
                     qPrintable(suite_->faults().error()));
            break;
        case Step::Quota:
            QVERIFY2(suite_->faults().apply(fault, test::route::space_usage()), qPrintable(suite_->faults().error()));
            break;
        }
        const test::CyclePass failed = test::run_backup_pass();
        QVERIFY2(failed.ended, qPrintable(failed.log));
        QVERIFY2(!failed.ran_the_engine(), qPrintable(failed.log));
        QCOMPARE(failed.completed, 1);
        QCOMPARE(failed.space_limits, 0);
        QCOMPARE(get_current_status(), IDLE);
        const QStringList reports = suite_->watch().reports().mid(reports_before);
        switch (end) {
        case PassEnd::Unreachable:
            QCOMPARE(failed.outcomes, QList<BackupThread::Outcome>{BackupThread::Outcome::ServiceUnreachable});
            QCOMPARE(failed.api_errors, 0);
            QVERIFY2(failed.log.contains(QStringLiteral(" ERROR Backup connection error.\n")), qPrintable(failed.log));
            QCOMPARE(reports.size(), 1);
            QVERIFY2(reports.first().startsWith(QStringLiteral("ConnectionError ")), qPrintable(reports.first()));
            break;
        case PassEnd::ApiError:
            QCOMPARE(failed.outcomes, QList<BackupThread::Outcome>());
            QCOMPARE(failed.api_errors, 1);
            QVERIFY2(failed.log.contains(QStringLiteral(" ERROR Backup api error.\n")), qPrintable(failed.log));
            QCOMPARE(reports,
                     step == Step::Registration
                         ? QStringList{QStringLiteral("Computer is not created: alice/") + machine_host_name()}
                         : QStringList());
            break;
        case PassEnd::QuotaUnreadable:
            QCOMPARE(failed.outcomes, QList<BackupThread::Outcome>{BackupThread::Outcome::Failed});
            QCOMPARE(failed.api_errors, 0);
            QVERIFY2(failed.log.contains(
                         QStringLiteral(" ERROR SpaceUsageUnavailable the storage quota could not be read\n")),
                     qPrintable(failed.log));
            QCOMPARE(reports, QStringList{QStringLiteral("SpaceUsageUnavailable the storage quota could not be read")});
            break;
        }
        QCOMPARE(suite_->client().computer_id(), computer_id);

        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        // No second computer was registered for a fault, not even when the record was lost.
        QCOMPARE(get_computers().value_or(QList<ComputerRecord>()).size(), 1);
        const test::CyclePass next = test::run_backup_pass();
        QVERIFY2(next.ended, qPrintable(next.log));
        QCOMPARE(next.outcomes, QList<BackupThread::Outcome>{BackupThread::Outcome::Succeeded});
        QVERIFY2(get_last_backed_up().startsWith(QStringLiteral("You are backed up as of ")),
                 qPrintable(get_last_backed_up()));
        QCOMPARE(get_current_status(), IDLE);
        QVERIFY(last_backed_up_at() > backed_up_before);
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestServiceFaultsBackupPreparation)
#include "tst_servicefaults_backup_preparation.moc"
