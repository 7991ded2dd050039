#include "backup/backupthread.h"
#include "core/config.h"
#include "core/status.h"
#include "faultmatrix.h"
#include "faultsuite.h"
#include "keyringtestmain.h"
#include "privategateway.h"
#include "service/api.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <memory>

using namespace corvantis;
using Outcome = BackupThread::Outcome;

namespace {

const QString IDLE = QStringLiteral("Idle");
const QString REFUSED = QStringLiteral("Backup failed: the storage refused access");
const QString UNREACHABLE = QStringLiteral("Backup failed: the storage could not be reached");
const QString MISSING = QStringLiteral("Backup failed: the storage no longer holds this computer's backups");

QString storage_failure_line(const QString& cause)
{
    return QStringLiteral(" ERROR Storage failure during the engine's backup command: ") + cause + QLatin1Char('\n');
}

}  // namespace

// The object gateway refusing the computer's key pair or going away while a backup runs. Each fault
// ends its pass as a failure the person is told of, without waiting out the engine's own retries
// of many minutes; the next pass after the fault is taken away succeeds. The suite's service hands
// out a gateway of the suite's own, so that stopping it leaves the suites beside it alone.
class TestGatewayFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateGateway> gateway_;
    std::unique_ptr<test::FaultSuite> suite_;

    QString log_tail() const { return test::log_tail(suite_->client()); }

    ObjectStorage storage() const
    {
        const std::optional<ComputerRecord> record = get_computer(suite_->client().computer_id()).record;
        const ObjectStorage* storage = record ? std::get_if<ObjectStorage>(&record->storage) : nullptr;
        return storage ? *storage : ObjectStorage();
    }

    QString username() const { return suite_->service().accounts().first().username; }

    // Runs one pass under the fault, which `apply` makes and `take_away` undoes, and checks that it
    // ended Failed with the status and the log line of the storage failure.
    void verify_pass_fails(const std::function<bool()>& apply, const std::function<bool()>& take_away,
                           const QString& status, const QString& logged)
    {
        const QString last_backed_up = get_last_backed_up();
        const qsizetype log_before = suite_->client().general_log().size();
        const qsizetype snapshots_before = suite_->client().snapshots().size();
        QVERIFY(apply());
        QElapsedTimer took;
        took.start();
        {
            test::BackupPass pass;
            const bool ended = pass.wait_for_end();
            QVERIFY(take_away());
            QVERIFY2(ended, qPrintable(log_tail()));
            qInfo("the pass ended %.1f s after it started", double(took.elapsed()) / 1000.0);
            QCOMPARE(pass.outcomes(), QList<Outcome>{Outcome::Failed});
            QCOMPARE(test::notice_titles(pass.outcomes()), QStringList{"Backup failed"});
            QCOMPARE(get_current_status(), status);
            QCOMPARE(get_last_backed_up(), last_backed_up);
        }
        const QString log = suite_->client().general_log().mid(log_before);
        QVERIFY2(log.contains(logged), qPrintable(log.right(3000)));
        // The clean-up after the backup would only meet the same fault.
        QVERIFY2(!log.contains(" INFO Cleaning snapshots"), qPrintable(log.right(3000)));
        QCOMPARE(suite_->client().snapshots().size(), snapshots_before);
        test::verify_next_pass_succeeds(suite_->client());
    }

private slots:
    void initTestCase()
    {
        gateway_ = std::make_unique<test::PrivateGateway>();
        QVERIFY2(gateway_->start(), qPrintable(gateway_->error()));
        qputenv("CORVANTIS_TEST_CEPH", gateway_->settings_file().toUtf8());
        suite_ = std::make_unique<test::FaultSuite>();
        QVERIFY2(suite_->ready(), qPrintable(suite_->error()));
        QCOMPARE(storage().url, gateway_->https_url());
        test::verify_next_pass_succeeds(suite_->client());
    }

    void init() { suite_->begin_test(); }
    void cleanup() { suite_->end_test(); }

    void cleanupTestCase()
    {
        test::verify_no_secret_leaked(*suite_);
        suite_.reset();
        gateway_.reset();
    }

    void a_refused_key_pair_ends_the_pass_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("the secret no longer matches the key") << "secret"
                                                              << "the storage refused the secret key";
        QTest::newRow("the key is unknown to the gateway") << "key"
                                                           << "the storage does not know the access key";
        QTest::newRow("the user is suspended") << "suspended"
                                               << "the storage has suspended the account";
    }
    void a_refused_key_pair_ends_the_pass()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        test::DevService& service = suite_->service();
        const QString key = storage().key_id;
        const QString secret = storage().secret;
        QVERIFY(!key.isEmpty() && !secret.isEmpty());
        std::function<bool()> apply;
        std::function<bool()> take_away;
        if (fault == QLatin1String("secret")) {
            apply = [&] {
                return service.set_gateway_secret(username(), key, QStringLiteral("not-the-secret-any-more"));
            };
            take_away = [&] { return service.set_gateway_secret(username(), key, secret); };
        } else if (fault == QLatin1String("key")) {
            apply = [&] { return service.remove_gateway_key(username(), key); };
            take_away = [&] { return service.set_gateway_secret(username(), key, secret); };
        } else {
            apply = [&] { return service.suspend_gateway_user(username(), true); };
            take_away = [&] { return service.suspend_gateway_user(username(), false); };
        }
        verify_pass_fails(apply, take_away, REFUSED, storage_failure_line(cause));
    }

    // The gateway dies while the engine uploads and stays away: the engine's retries are given up
    // after the outage limit.
    void a_gateway_gone_mid_backup_ends_the_pass()
    {
        suite_->client().add_file(QStringLiteral("large.bin"), 4 * 1024 * 1024);
        config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("64"));
        const qsizetype log_before = suite_->client().general_log().size();
        {
            test::BackupPass pass;
            QTRY_VERIFY_WITH_TIMEOUT(!test::descendants_with("backup --json").isEmpty(), test::PASS_TIMEOUT_MS);
            const ComputerRecord record = *get_computer(suite_->client().computer_id()).record;
            QTRY_VERIFY_WITH_TIMEOUT(!suite_->service().repository_locks(record).isEmpty(), test::PASS_TIMEOUT_MS);
            gateway_->kill();
            const bool ended = pass.wait_for_end();
            QVERIFY(gateway_->start());
            QVERIFY2(ended, qPrintable(log_tail()));
            QCOMPARE(pass.outcomes(), QList<Outcome>{Outcome::Failed});
            QCOMPARE(get_current_status(), UNREACHABLE);
        }
        const QString log = suite_->client().general_log().mid(log_before);
        QVERIFY2(log.contains(storage_failure_line(QStringLiteral("the storage could not be reached for 60 seconds"))),
                 qPrintable(log.right(3000)));
        QVERIFY(QFile::remove(suite_->client().data_folder() + QStringLiteral("/large.bin")));
        config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("0"));
        test::verify_next_pass_succeeds(suite_->client());
    }

    // A short outage is the engine's to carry: it retries, and the pass succeeds.
    void a_gateway_back_within_moments_lets_the_pass_succeed()
    {
        suite_->client().add_file(QStringLiteral("large.bin"), 2 * 1024 * 1024);
        config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("128"));
        const qsizetype snapshots_before = suite_->client().snapshots().size();
        {
            test::BackupPass pass;
            QTRY_VERIFY_WITH_TIMEOUT(!test::descendants_with("backup --json").isEmpty(), test::PASS_TIMEOUT_MS);
            QTest::qWait(3000);
            gateway_->kill();
            QTest::qWait(5000);
            QVERIFY(gateway_->start());
            QVERIFY2(pass.wait_for_end(), qPrintable(log_tail()));
            QCOMPARE(pass.outcomes(), QList<Outcome>{Outcome::Succeeded});
        }
        QCOMPARE(suite_->client().snapshots().size(), snapshots_before + 1);
        QCOMPARE(get_current_status(), IDLE);
        QVERIFY(QFile::remove(suite_->client().data_folder() + QStringLiteral("/large.bin")));
        config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("0"));
    }

    // Last: the computer's backups are gone for good. The pass ends at once instead of retrying a
    // bucket that will not come back, and says so.
    void a_bucket_gone_ends_the_pass_and_says_so()
    {
        const ComputerRecord record = *get_computer(suite_->client().computer_id()).record;
        QVERIFY(suite_->service().remove_bucket(record));
        test::BackupPass pass;
        QVERIFY2(pass.wait_for_end(), qPrintable(log_tail()));
        QCOMPARE(pass.outcomes(), QList<Outcome>{Outcome::Failed});
        QCOMPARE(get_current_status(), MISSING);
        QVERIFY(suite_->client().general_log().contains(
            storage_failure_line(QStringLiteral("the storage does not hold the repository"))));
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestGatewayFaults)
#include "tst_enginefaults_gateway.moc"
