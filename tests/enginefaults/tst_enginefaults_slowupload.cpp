#include "backup/backupthread.h"
#include "core/config.h"
#include "core/status.h"
#include "engine/storagewatch.h"
#include "faultmatrix.h"
#include "faultsuite.h"
#include "keyringtestmain.h"
#include "uploadfaultproxy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <chrono>
#include <memory>

using namespace corvantis;
using Outcome = BackupThread::Outcome;

namespace {

// One pack of incompressible data; its upload is the one the storage fails.
constexpr qint64 PACK_BYTES = 10 * 1024 * 1024;
constexpr qint64 LARGE_BODY = 4 * 1024 * 1024;
// The pack needs 80 s at this limit, well over the outage limit.
constexpr int UPLOAD_KIBS = 128;

}  // namespace

// An upload over a slow or limited uplink that meets one brief error: the engine retries the whole
// pack, which takes longer than the watch's outage limit while bytes keep moving. The pass is the
// engine's to carry and succeeds.
class TestSlowUpload : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FaultSuite> suite_;

    QString storage_url()
    {
        const std::optional<QJsonObject> record = suite_->service().raw_record(suite_->client().computer_id());
        return record ? record->value("storage").toArray().first().toObject().value("upload_url").toString()
                      : QString();
    }

private slots:
    void initTestCase()
    {
        suite_ = std::make_unique<test::FaultSuite>();
        QVERIFY2(suite_->ready(), qPrintable(suite_->error()));
        test::verify_next_pass_succeeds(suite_->client());
    }

    void init() { suite_->begin_test(); }
    void cleanup() { suite_->end_test(); }

    void cleanupTestCase()
    {
        test::verify_no_secret_leaked(*suite_);
        suite_.reset();
    }

    void a_retried_pack_slower_than_the_outage_limit_is_carried()
    {
        test::UploadFaultProxy proxy(storage_url(), LARGE_BODY);
        QVERIFY(proxy.start());
        QVERIFY(suite_->service().set_storage_url(proxy.url()));
        suite_->client().add_file(QStringLiteral("large.bin"), PACK_BYTES);
        QVERIFY(config().set(key::MAX_UPLOAD_KIBS, QString::number(UPLOAD_KIBS)));
        const qsizetype snapshots_before = suite_->client().snapshots().size();
        const qsizetype engine_log_before = test::engine_log().size();
        QElapsedTimer took;
        took.start();
        QList<Outcome> outcomes;
        {
            test::BackupPass pass;
            QVERIFY2(pass.wait_for_end(), qPrintable(test::log_tail(suite_->client())));
            outcomes = pass.outcomes();
        }
        qInfo("the pass ended %.1f s after it started", double(took.elapsed()) / 1000.0);
        QVERIFY(suite_->service().set_storage_url(QString()));
        QVERIFY(config().set(key::MAX_UPLOAD_KIBS, QStringLiteral("0")));
        QVERIFY(QFile::remove(suite_->client().data_folder() + QStringLiteral("/large.bin")));

        const QString engine = test::engine_log().mid(engine_log_before);
        QCOMPARE(proxy.faults_answered(), 1);
        QVERIFY2(engine.contains(QStringLiteral(") returned error, retrying after ")), qPrintable(engine.right(3000)));
        // Without the retried upload outlasting the limit the case is not made.
        QVERIFY(took.elapsed() > std::chrono::milliseconds(STORAGE_OUTAGE_LIMIT).count());
        QCOMPARE(outcomes, QList<Outcome>{Outcome::Succeeded});
        QVERIFY2(engine.contains(QStringLiteral(" operation successful after 1 retries")),
                 qPrintable(engine.right(3000)));
        QCOMPARE(get_current_status(), QStringLiteral("Idle"));
        QCOMPARE(suite_->client().snapshots().size(), snapshots_before + 1);
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestSlowUpload)
#include "tst_enginefaults_slowupload.moc"
