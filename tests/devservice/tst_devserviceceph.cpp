/*
 * Runs the backup engine against repositories that the service keeps as buckets in a Ceph object
 * gateway. A test creates a record over HTTP, turns it into the engine's environment through the
 * client's own functions, and then looks at the result through snapshot lists, object lists and
 * the service's answers. The service, alice's token and one small data folder are shared, so
 * computer names must differ between tests. The temporary home is made before the service starts
 * and released after it has stopped.
 */
#include "core/paths.h"
#include "devservicefixture.h"
#include "engine/resticenv.h"
#include "servicecalls.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// Exit code -1 stands for a run that was killed or crashed, so 0 means a normal end with success.
struct EngineRun {
    int exit_code = -1;
    QByteArray output;
    QByteArray errors;
};

// The engine with the environment the client builds from the record. One that keeps retrying a
// refused request is ended after `limit_ms`.
EngineRun engine(const QJsonObject& record, const QStringList& arguments, int limit_ms = 120000)
{
    EngineRun run;
    QProcess process;
    // Goes the client's way from JSON to environment, so a field the client cannot read shows up
    // as a failing engine. If the record cannot be read at all, a blank ComputerRecord takes its
    // place and no empty optional is dereferenced.
    process.setProcessEnvironment(
        _get_restic_env(repository_of(read_computer_record(record).record.value_or(ComputerRecord()))));
    process.start(QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/bin/corvantis.exe"), arguments);
    if (!process.waitForFinished(limit_ms)) {
        // The second wait is needed after the kill: it lets the process really end, so that its
        // exit status and remaining output can be read. A killed run does not count as a normal
        // exit and gets -1.
        process.kill();
        process.waitForFinished();
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

QJsonObject storage_of(const QJsonObject& record)
{
    return record.value(QStringLiteral("storage")).toArray().first().toObject();
}

// Output that is not a JSON array yields an empty list, so a failed run looks like a repository
// without snapshots. Callers compare with an expected size or list to notice it.
QStringList snapshot_ids(const QJsonObject& record)
{
    QStringList ids;
    const EngineRun listed = engine(record, {QStringLiteral("snapshots"), QStringLiteral("--json")});
    for (const QJsonValue& snapshot : QJsonDocument::fromJson(listed.output).array())
        ids << snapshot.toObject().value(QStringLiteral("id")).toString();
    return ids;
}

}  // namespace

// The local service keeping its repositories as buckets of a real Ceph object gateway: the records
// it hands out, and the engine reaching the buckets with nothing but what the client makes of them.
class DevServiceCephTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> home_;
    DevService service_;
    // The folder that gets backed up. It holds one file, written in initTestCase, and is removed
    // with this object.
    QTemporaryDir data_;
    QString alice_token_;

    const DevServiceAccount& alice() const { return service_.accounts().at(0); }
    const DevServiceAccount& bob() const { return service_.accounts().at(1); }

    // A record with an initialised repository holding one backup of the data folder.
    QJsonObject backed_up(const QString& name)
    {
        const QJsonObject record = create_computer(service_, alice_token_, alice(), name);
        const EngineRun init = engine(record, {QStringLiteral("init")});
        // The check macros of Qt Test return without a value and cannot be used in a function that
        // returns an object. Errors are therefore logged, and the callers notice a failed backup
        // by its missing snapshot or objects.
        if (init.exit_code != 0)
            qWarning() << init.errors;
        const EngineRun backup = engine(record, {QStringLiteral("backup"), data_.path()});
        if (backup.exit_code != 0)
            qWarning() << backup.errors;
        return record;
    }

private slots:
    void initTestCase()
    {
        // The tests below expect buckets and key pairs, so a run set up for other storage stops
        // here before anything is started.
        QCOMPARE(DevService::storage_under_test(), DevService::Storage::Ceph);
        home_ = std::make_unique<TempHome>();
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        service_.apply_to_environment();
        alice_token_ = login(service_, alice().username, alice().password);
        QVERIFY(!alice_token_.isEmpty());
        // The file is closed, and its text flushed to disk, when this local object goes out of
        // scope, which is before the first backup reads it.
        QFile file(data_.filePath(QStringLiteral("note.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a file worth keeping\n");
    }

    void a_record_gets_a_bucket_reached_with_the_account_key_pair()
    {
        const QJsonObject record = backed_up(QStringLiteral("Workstation"));
        const QJsonObject storage = storage_of(record);
        QCOMPARE(storage.value(QStringLiteral("type")).toString(), QStringLiteral("backup_ceph"));
        QVERIFY(
            storage.value(QStringLiteral("upload_url")).toString().startsWith(QStringLiteral("https://127.0.0.1:")));
        QVERIFY(!storage.value(QStringLiteral("s3_key")).toString().isEmpty());
        QVERIFY(!storage.value(QStringLiteral("s3_secret")).toString().isEmpty());

        // One backup was made, so exactly one snapshot is expected. This also shows that the key
        // pair in the record is enough to read the bucket.
        QCOMPARE(snapshot_ids(record).size(), 1);
        QVERIFY(service_.repository_objects(record).contains(QStringLiteral("config")));
        const ServiceAnswer usage
            = call_with_bearer(service_, "GET", QStringLiteral("/user/space-usage"), alice_token_);
        QCOMPARE(usage.status, 200L);
        // The engine's files are encrypted and packed, so the test asks for some usage and not for
        // an exact size.
        QVERIFY(usage.json().value(QStringLiteral("used")).toInteger() > 0);
    }

    // Both accounts live in the service's tenant, so bob's key names alice's bucket exactly; the
    // gateway still refuses it.
    void one_account_key_pair_does_not_reach_another_account_bucket()
    {
        const QJsonObject record = backed_up(QStringLiteral("Private"));
        const QString bob_token = login(service_, bob().username, bob().password);
        const QJsonObject bob_record = create_computer(service_, bob_token, bob(), QStringLiteral("Bob-PC"));
        // If both accounts had the same key, the swap below would change nothing and the test
        // would prove nothing.
        QVERIFY(storage_of(bob_record).value(QStringLiteral("s3_key"))
                != storage_of(record).value(QStringLiteral("s3_key")));

        QJsonObject intruding = record;
        // Swaps in bob's key pair and keeps the rest of alice's record, with its address, uuid and
        // repository password, so the key pair is the one thing that can cause the refusal.
        intruding[QStringLiteral("storage")] = QJsonArray{
            QJsonObject{{QStringLiteral("type"), QStringLiteral("backup_ceph")},
                        {QStringLiteral("upload_url"), storage_of(record).value(QStringLiteral("upload_url"))},
                        {QStringLiteral("s3_key"), storage_of(bob_record).value(QStringLiteral("s3_key"))},
                        {QStringLiteral("s3_secret"), storage_of(bob_record).value(QStringLiteral("s3_secret"))}}};
        // The limit is 10 seconds in place of the usual 120, because the engine may go on retrying
        // a refused request.
        const EngineRun refused = engine(intruding, {QStringLiteral("snapshots"), QStringLiteral("--json")}, 10000);
        QVERIFY(refused.exit_code != 0);
        // A run ended by the time limit has exit code -1 too, so the exit code alone does not show
        // a refusal; the gateway's own message does.
        QVERIFY2(refused.errors.contains("Access Denied"), refused.errors.constData());
    }

    void an_inheritance_copies_the_bucket_of_the_history()
    {
        const QJsonObject from = backed_up(QStringLiteral("Old-PC"));
        // The target gets a backup of its own, so the test shows that existing history is replaced
        // and not just that an empty bucket is filled.
        const QJsonObject to = backed_up(QStringLiteral("New-PC"));
        const QStringList history = snapshot_ids(from);
        QCOMPARE(history.size(), 1);
        // The lists must differ at first, or their being equal after the inheritance would mean
        // nothing.
        QVERIFY(snapshot_ids(to) != history);

        const ServiceAnswer inherited = call_with_basic(service_, "POST",
                                                        QStringLiteral("/inherit/%1/%2")
                                                            .arg(from.value(QStringLiteral("id")).toInteger())
                                                            .arg(to.value(QStringLiteral("id")).toInteger()),
                                                        {alice().username, alice().password});
        QCOMPARE(inherited.status, 200L);
        QCOMPARE(snapshot_ids(to), history);
        // Snapshots could match while data objects are missing or left over, so the full object
        // lists are compared as well.
        QCOMPARE(service_.repository_objects(to), service_.repository_objects(from));
    }

    void dropping_a_computer_removes_its_bucket()
    {
        const QJsonObject record = backed_up(QStringLiteral("Doomed"));
        // Shows that objects were there, so the empty list after the drop is the result of the
        // drop.
        QVERIFY(!service_.repository_objects(record).isEmpty());
        QVERIFY(service_.drop_computer(record.value(QStringLiteral("id")).toInteger()));
        QCOMPARE(service_.repository_objects(record), QStringList());
    }

    void cleanupTestCase()
    {
        // The service is stopped first and the temporary home released second, the reverse of the
        // order in initTestCase.
        service_.stop();
        home_.reset();
    }
};

QTEST_GUILESS_MAIN(DevServiceCephTest)
#include "tst_devserviceceph.moc"
