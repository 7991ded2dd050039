/*
 * Checks that the real engine can reach the repositories of the service's records through the
 * storage server, and that wrong credentials cannot. Two secrets are kept apart throughout: the
 * login for the storage server and the password of the repository itself. alice's record is made
 * once in initTestCase and its repository is initialised by the first test, on which the second
 * one builds; the password change works on bob, so alice's credentials stay good. The engine runs
 * with an environment built from nothing but the values under test.
 */
#include "devservicefixture.h"
#include "net/httpclient.h"
#include "servicecalls.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis::test;

namespace {

// A default object, with exit code -1 and no text, is also what a run that did not finish in time
// returns.
struct ResticRun {
    int exit_code = -1;
    QByteArray output;
    QByteArray errors;
};

// Name and password for the storage server only. The repository password travels separately,
// because after a password change the two differ.
struct StorageLogin {
    QString username;
    QString password;
};

}  // namespace

// The repositories of records made by the service, reached by the real engine through the
// storage server that the service runs.
class DevServiceStorageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void engine_backs_up_with_the_record_credentials();
    void other_credentials_cannot_reach_the_repository_data();
    void other_credentials_cannot_reach_the_repository();
    void password_change_moves_the_storage_to_the_new_password();

private:
    // The engine with only the repository, the passwords and the cache in its environment.
    ResticRun restic(const QJsonObject& record, const StorageLogin& storage_login, const QString& repository_password,
                     const QStringList& arguments);
    ResticRun restic(const QJsonObject& record, const QStringList& arguments);
    QJsonObject fetch_record(const QString& token, qint64 id);
    // The storage server's status for the repository's config file with these credentials.
    long storage_status(const QJsonObject& record, const StorageLogin& storage_login);

    DevService service_;
    // Holds the data to back up and the engine's cache, so neither touches the user's own folders.
    QTemporaryDir work_;
    QString alice_token_;
    // Shared by the first two tests. It must not be altered or dropped by them.
    QJsonObject alice_record_;
};

void DevServiceStorageTest::initTestCase()
{
    // Checked first, so a missing engine is reported as such and not as a failing backup later on.
    QVERIFY(QFile::exists(QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/bin/corvantis.exe")));
    QVERIFY2(service_.start(), qPrintable(service_.error()));
    service_.apply_to_environment();
    const DevServiceAccount alice = service_.accounts().at(0);
    alice_token_ = corvantis::test::login(service_, alice.username, alice.password);
    alice_record_ = create_computer(service_, alice_token_, alice, QStringLiteral("Workstation"));
    QVERIFY(!alice_record_.isEmpty());

    QVERIFY(QDir().mkpath(work_.filePath(QStringLiteral("data/docs"))));
    QFile file(work_.filePath(QStringLiteral("data/docs/note.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a file worth keeping\n");
}

// Takes a new repository through init, backup and snapshots with the record's own credentials. The
// repository it creates is also the one that the next test tries to reach.
void DevServiceStorageTest::engine_backs_up_with_the_record_credentials()
{
    const ResticRun init = restic(alice_record_, {QStringLiteral("init")});
    QVERIFY2(init.exit_code == 0, init.errors.constData());
    const ResticRun backup = restic(alice_record_, {QStringLiteral("backup"), work_.filePath(QStringLiteral("data"))});
    QVERIFY2(backup.exit_code == 0, backup.errors.constData());

    const ResticRun snapshots = restic(alice_record_, {QStringLiteral("snapshots"), QStringLiteral("--json")});
    QCOMPARE(snapshots.exit_code, 0);
    const QJsonArray list = QJsonDocument::fromJson(snapshots.output).array();
    QCOMPARE(list.size(), 1);
    // The snapshot must name the folder that was handed to the engine, which ties it to this
    // backup.
    QCOMPARE(list.at(0).toObject().value(QStringLiteral("paths")).toArray().at(0).toString(),
             work_.filePath(QStringLiteral("data")));
    // The repository lies in the account's own folder, at the record's uuid.
    QVERIFY(QFile::exists(service_.storage_dir() + QStringLiteral("/alice/Workstation/config")));
}

// The first two rows use bob's valid password under both spellings of his name, the last one puts
// that password with alice's name.
void DevServiceStorageTest::other_credentials_cannot_reach_the_repository_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");

    QTest::newRow("another account") << "bob.builder"
                                     << "bob.builder-password";
    QTest::newRow("another account, its name's capitals") << "Bob.Builder"
                                                          << "bob.builder-password";
    QTest::newRow("wrong password") << "alice"
                                    << "bob.builder-password";
}

void DevServiceStorageTest::other_credentials_cannot_reach_the_repository()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    // The repository password is the right one, so the storage login is the one thing that can
    // make the run fail.
    const ResticRun run
        = restic(alice_record_, {username, password}, alice_record_.value(QStringLiteral("restic_password")).toString(),
                 {QStringLiteral("snapshots"), QStringLiteral("--json")});
    QVERIFY(run.exit_code != 0);
    // Refused by the storage server, not missed: the repository is there.
    QVERIFY2(run.errors.contains("401") || run.errors.contains("403"), run.errors.constData());
}

// The change takes two calls to one route: a first with complete set to false, made with the old
// password, and a second with complete set to true, made with the new one. The test looks at
// logins, record and storage between the calls and after them.
void DevServiceStorageTest::password_change_moves_the_storage_to_the_new_password()
{
    const DevServiceAccount bob = service_.accounts().at(1);
    const QString new_password = QStringLiteral("a-new-password-for-bob");
    const QString bob_token = corvantis::test::login(service_, bob.username, bob.password);
    const QJsonObject created = create_computer(service_, bob_token, bob, QStringLiteral("Bob-PC"));
    const qint64 id = created.value(QStringLiteral("id")).toInteger();
    // The repository is set up with the old password before the change begins. The config file
    // this creates is what storage_status asks for later.
    QCOMPARE(restic(created, {QStringLiteral("init")}).exit_code, 0);

    const QJsonObject begin{{QStringLiteral("new_password"), new_password}, {QStringLiteral("complete"), false}};
    // A wrong current password is refused and must not start the change either: the next call
    // still gets started as true.
    QCOMPARE(call_with_basic(service_, "POST", QStringLiteral("/auth/change-password"),
                             {bob.username, QStringLiteral("wrong")}, begin)
                 .status,
             401L);
    const ServiceAnswer begun = call_with_basic(service_, "POST", QStringLiteral("/auth/change-password"),
                                                {bob.username, bob.password}, begin);
    QCOMPARE(begun.status, 200L);
    QCOMPARE(begun.json().value(QStringLiteral("started")), QJsonValue(true));
    // The same request again while the change is under way gives 409 with started false, so a
    // client can tell its own start from one already running.
    const ServiceAnswer again = call_with_basic(service_, "POST", QStringLiteral("/auth/change-password"),
                                                {bob.username, bob.password}, begin);
    QCOMPARE(again.status, 409L);
    QCOMPARE(again.json().value(QStringLiteral("started")), QJsonValue(false));

    // While the change is under way both passwords open the account, and the records and the
    // storage keep the old one, so that the client can still open each repository and add a key
    // for the new password.
    QVERIFY(!corvantis::test::login(service_, bob.username, bob.password).isEmpty());
    QVERIFY(!corvantis::test::login(service_, bob.username, new_password).isEmpty());
    // The token dates from before the change and is still accepted here and after completion, so a
    // running client is not logged out.
    const QJsonObject during = fetch_record(bob_token, id);
    QCOMPARE(during.value(QStringLiteral("restic_password")).toString(), bob.password);
    // Until completion the storage server knows the old password alone: the old one gives 200 and
    // the new one 401.
    QCOMPARE(storage_status(during, {QStringLiteral("bob.builder"), bob.password}), 200L);
    QCOMPARE(storage_status(during, {QStringLiteral("bob.builder"), new_password}), 401L);

    const QJsonObject complete{{QStringLiteral("new_password"), QString()}, {QStringLiteral("complete"), true}};
    // Completing takes the new password as the credential. The old one gives 401 here although it
    // still opens the login call at this point.
    QCOMPARE(call_with_basic(service_, "POST", QStringLiteral("/auth/change-password"), {bob.username, bob.password},
                             complete)
                 .status,
             401L);
    // The user name in capitals must work for this route too.
    QCOMPARE(call_with_basic(service_, "POST", QStringLiteral("/auth/change-password"),
                             {bob.username.toUpper(), new_password}, complete)
                 .status,
             200L);

    // Fetched again because the copy in during still carries the old password.
    const QJsonObject after = fetch_record(bob_token, id);
    QCOMPARE(after.value(QStringLiteral("restic_password")).toString(), new_password);
    QCOMPARE(storage_status(after, {QStringLiteral("bob.builder"), bob.password}), 401L);
    // The repository's key is still the old password: re-keying is the client's part.
    const ResticRun with_new = restic(after, {QStringLiteral("bob.builder"), new_password}, bob.password,
                                      {QStringLiteral("snapshots"), QStringLiteral("--json")});
    QVERIFY2(with_new.exit_code == 0, with_new.errors.constData());
    // The helper returns an empty token when a login is refused. Together with the next line this
    // shows that the time with two valid passwords has ended.
    QVERIFY(corvantis::test::login(service_, bob.username, bob.password).isEmpty());
    QVERIFY(!corvantis::test::login(service_, bob.username, new_password).isEmpty());
}

// Takes the storage login and the repository password as separate arguments, so a test can make
// one wrong while the other stays right. Returns after the engine has ended or the time limit has
// passed.
ResticRun DevServiceStorageTest::restic(const QJsonObject& record, const StorageLogin& storage_login,
                                        const QString& repository_password, const QStringList& arguments)
{
    const QString upload_url = record.value(QStringLiteral("storage"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("upload_url"))
                                   .toString();
    // Starts empty and does not copy the test's own environment, so RESTIC_ variables set outside
    // cannot supply credentials that the test means to leave out.
    QProcessEnvironment environment;
    // For alice's record this gives rest: followed by the upload URL and /alice/Workstation/. The
    // slash is added here, so the URL is expected to come without one at its end.
    environment.insert(QStringLiteral("RESTIC_REPOSITORY"),
                       QStringLiteral("rest:") + upload_url + QLatin1Char('/')
                           + record.value(QStringLiteral("uuid")).toString() + QLatin1Char('/'));
    environment.insert(QStringLiteral("RESTIC_PASSWORD"), repository_password);
    environment.insert(QStringLiteral("RESTIC_REST_USERNAME"), storage_login.username);
    environment.insert(QStringLiteral("RESTIC_REST_PASSWORD"), storage_login.password);
    environment.insert(QStringLiteral("RESTIC_CACHE_DIR"), work_.filePath(QStringLiteral("cache")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANTIS_TEST_ASSETS_DIR "/bin/corvantis.exe"), arguments);
    // After 60 seconds the default result is returned. The process object then goes out of scope,
    // and its destructor kills an engine that is still running.
    if (!process.waitForFinished(60000))
        return {};
    // The exit code has no meaning after a crash, so -1 is reported and 0 stays reserved for
    // success.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// The usual case, in which the record's password serves as storage login and as repository
// password. That no longer holds after a password change, when the repository key is still the old
// one; use the longer form there.
ResticRun DevServiceStorageTest::restic(const QJsonObject& record, const QStringList& arguments)
{
    const QString password = record.value(QStringLiteral("restic_password")).toString();
    return restic(record, {record.value(QStringLiteral("restic_username")).toString(), password}, password, arguments);
}

// An answer without a backup object gives an empty object, so a failed read shows up as a missing
// field in the caller.
QJsonObject DevServiceStorageTest::fetch_record(const QString& token, qint64 id)
{
    return call_with_bearer(service_, "GET", QStringLiteral("/backups/%1").arg(id), token)
        .json()
        .value(QStringLiteral("backup"))
        .toObject();
}

// Asks the storage server directly, without the engine, so that the exact status can be compared.
// A 200 needs an initialised repository, as the config file is created by init.
long DevServiceStorageTest::storage_status(const QJsonObject& record, const StorageLogin& storage_login)
{
    corvantis::HttpRequest request;
    request.url = record.value(QStringLiteral("storage"))
                      .toArray()
                      .at(0)
                      .toObject()
                      .value(QStringLiteral("upload_url"))
                      .toString()
        + QLatin1Char('/') + record.value(QStringLiteral("uuid")).toString() + QStringLiteral("/config");
    // The login is sent as HTTP basic credentials, the same name and password that the engine gets
    // through its environment.
    request.basic_user = storage_login.username;
    request.basic_password = storage_login.password;
    return corvantis::send_request(request).status;
}

QTEST_GUILESS_MAIN(DevServiceStorageTest)
#include "tst_devservicestorage.moc"
