/*
 * Checks the environment that the client hands to restic for a repository. A test makes a JSON
 * computer record, turns it into a Repository through the client's own reader, and compares what
 * _get_restic_env builds from it, mostly as a whole map, so that a surplus variable fails like a
 * missing one. The cases vary the storage, thread count, platform, certificate authority and
 * password. The last two tests turn to text, where names may show but secrets may not. Paths and
 * platform are process-wide state, so the temporary home and the platform identity have to be in
 * place before the environment is built.
 */
#include "core/config.h"
#include "core/deployment.h"
#include "core/paths.h"
#include "engine/apirestic.h"
#include "engine/enginelog.h"
#include "engine/resticenv.h"
#include "platform/platformidentity.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;

using Environment = QMap<QString, QString>;
// Lets a data column carry an optional count, since "no count given" and a count of 0 lead to
// different environments.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The last two tests search whole texts for this value and the S3 keys below, so they must be
// strings that cannot turn up there by chance.
const QString PASSWORD = QStringLiteral("Repo-Pass-91c");
const QString REST_URL = QStringLiteral("https://store1.example.net");
const QString S3_URL = QStringLiteral("https://s3.example.net/bucket");
const QString S3_KEY = QStringLiteral("AKIAEXAMPLEKEY42");
const QString S3_SECRET = QStringLiteral("s3-Secret/Value+99");

// The address is a parameter so that a second storage in the same record can be told from the
// first.
QJsonObject rest_storage(const QString& url = REST_URL)
{
    return {{"type", "backup"}, {"upload_url", url}};
}

// The S3 keys travel inside the storage entry, whereas a REST storage takes its user name and
// password from the record around it.
QJsonObject ceph_storage()
{
    return {{"type", "backup_ceph"}, {"upload_url", S3_URL}, {"s3_key", S3_KEY}, {"s3_secret", S3_SECRET}};
}

// Holds what both kinds of repository address need: the uuid ends up in the REST path, user_id and
// id in the object storage path. The space and the apostrophe show whether a name passes through
// unchanged.
QJsonObject record(const QJsonArray& storage)
{
    return {{"id", 1042},        {"name", "Ann's Laptop"},   {"uuid", "ann/Ann's Laptop"},
            {"user_id", 77},     {"restic_username", "ann"}, {"restic_password", PASSWORD},
            {"storage", storage}};
}

// The repository as the client builds it from the service's answer.
Repository repository(const QJsonObject& answer)
{
    const RecordReading reading = read_computer_record(answer);
    if (!reading.record)
        qWarning() << "refused:" << reading.refusal;
    // A refused record becomes an empty one instead of stopping here; the calling test then fails
    // on its comparison, with the reason printed above it.
    return repository_of(reading.record.value_or(ComputerRecord()));
}

// A plain map can be compared in one step with expectations written as a list of names and values.
Environment as_map(const QProcessEnvironment& environment)
{
    Environment map;
    for (const QString& name : environment.keys())
        map.insert(name, environment.value(name));
    return map;
}

// The file name carries today's date, so this finds what was logged on the day of the call.
QString read_general_log()
{
    QFile file(QDir(LOGS_PATH())
                   .filePath(QStringLiteral("general-") + QDate::currentDate().toString(Qt::ISODate)
                             + QStringLiteral(".txt")));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

}  // namespace

class TestResticEnv : public QObject {
    Q_OBJECT
private slots:

    void environment_per_storage_and_threads_data()
    {
        QTest::addColumn<QJsonObject>("computer");
        QTest::addColumn<std::optional<int>>("threads");
        QTest::addColumn<Environment>("expected");

        // "<cache>" holds the place of a path that is known once the test has its temporary home;
        // the test body overwrites it.
        const Environment base = {{"RESTIC_PASSWORD", PASSWORD}, {"RESTIC_CACHE_DIR", "<cache>"}};
        Environment rest = base;
        rest.insert("RESTIC_REPOSITORY", "rest:" + REST_URL + "/ann/Ann's Laptop/");
        rest.insert("RESTIC_REST_USERNAME", "ann");
        rest.insert("RESTIC_REST_PASSWORD", PASSWORD);
        Environment ceph = base;
        // The folder is user_id, a hyphen and id: 77 and 1042 give "77-1042".
        ceph.insert("RESTIC_REPOSITORY", "s3:" + S3_URL + "/77-1042");
        ceph.insert("AWS_ACCESS_KEY_ID", S3_KEY);
        ceph.insert("AWS_SECRET_ACCESS_KEY", S3_SECRET);
        Environment rest_zero_threads = rest;
        // Zero is a count like any other and must be passed on as "0", not be mistaken for no
        // count.
        rest_zero_threads.insert("GOMAXPROCS", "0");
        Environment ceph_four_threads = ceph;
        ceph_four_threads.insert("GOMAXPROCS", "4");

        // Without a count GOMAXPROCS must be absent altogether, which the comparison of whole maps
        // proves.
        const std::optional<int> none;
        QTest::newRow("rest server") << record({rest_storage()}) << none << rest;
        QTest::newRow("object storage") << record({ceph_storage()}) << none << ceph;
        QTest::newRow("first of two storages") << record({rest_storage(), ceph_storage()}) << none << rest;
        // Position decides, not type: with the object storage in front, nothing of the REST entry
        // may appear.
        QTest::newRow("first of two, object storage first")
            << record({ceph_storage(), rest_storage(QStringLiteral("https://other"))}) << none << ceph;
        QTest::newRow("thread count 0") << record({rest_storage()}) << std::optional<int>(0) << rest_zero_threads;
        QTest::newRow("thread count 4") << record({ceph_storage()}) << std::optional<int>(4) << ceph_four_threads;
    }
    void environment_per_storage_and_threads()
    {
        QFETCH(QJsonObject, computer);
        QFETCH(std::optional<int>, threads);
        QFETCH(Environment, expected);
        test::TempHome home;
        // Windows and macOS add variables of their own, so the platform is pinned to the one that
        // adds none.
        const test::ScopedPlatformIdentity identity(QStringLiteral("linux"));
        expected["RESTIC_CACHE_DIR"] = CACHE_PATH();
        QCOMPARE(as_map(_get_restic_env(repository(computer), threads)), expected);
    }

    void numbers_in_the_record_are_written_in_decimal()
    {
        QJsonObject computer = record({ceph_storage()});
        // Too large for 32 bits, and as a double it would come out as 1.23457e+12 in Qt's default
        // number format. The user id arrives as a string here, and both must end up as plain
        // digits: "12-1234567890123".
        computer["id"] = 1234567890123.0;
        computer["user_id"] = "12";
        QCOMPARE(_get_restic_env(repository(computer)).value("RESTIC_REPOSITORY"),
                 "s3:" + S3_URL + "/12-1234567890123");
    }

    void platform_extras_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<Environment>("extras");
        QTest::newRow("windows") << "win32"
                                 << Environment{{"SYSTEMROOT", "C:\\Windows"}, {"TMP", "<tmp>"}, {"TEMP", "<tmp>"}};
        QTest::newRow("mac") << "darwin" << Environment{{"HOME", "<home>"}, {"TMPDIR", "<tmp>"}};
        // No extras: the rows share the same inherited variables, and on this platform none of
        // them may reach the engine.
        QTest::newRow("linux") << "linux" << Environment{};
    }
    void platform_extras()
    {
        QFETCH(QString, platform);
        QFETCH(Environment, extras);
        test::TempHome home;
        qputenv("SYSTEMROOT", "C:\\Windows");
        // Bait: no row expects LANG or PATH, so the comparison fails if the parent's environment
        // leaks through.
        qputenv("LANG", "de_DE.UTF-8");
        qputenv("PATH", "/usr/bin:/bin");
        qunsetenv("USERPROFILE");
        const test::ScopedPlatformIdentity identity(platform);

        Environment expected = {{"RESTIC_PASSWORD", PASSWORD},
                                {"RESTIC_CACHE_DIR", CACHE_PATH()},
                                {"RESTIC_REPOSITORY", "rest:" + REST_URL + "/ann/Ann's Laptop/"},
                                {"RESTIC_REST_USERNAME", "ann"},
                                {"RESTIC_REST_PASSWORD", PASSWORD}};
        for (auto extra = extras.cbegin(); extra != extras.cend(); ++extra) {
            QString value = extra.value();
            // The placeholders from the rows are filled in here because both folders belong to the
            // temporary home made for this run.
            value.replace("<tmp>", TMP_PATH()).replace("<home>", home.path());
            expected.insert(extra.key(), value);
        }
        QCOMPARE(as_map(_get_restic_env(repository(record({rest_storage()})))), expected);
        qunsetenv("SYSTEMROOT");
    }

    // The storage may present a certificate of the authority the client trusts for the service.
    void the_extra_authority_reaches_the_engine_data()
    {
        QTest::addColumn<QByteArray>("ca_file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none set") << QByteArray() << QString();
        QTest::newRow("an absolute file")
            << QByteArray("/etc/corvantis/ca.pem") << QStringLiteral("/etc/corvantis/ca.pem");
    }
    void the_extra_authority_reaches_the_engine()
    {
        QFETCH(QByteArray, ca_file);
        QFETCH(QString, expected);
        test::TempHome home;
        const QByteArray saved = qgetenv("CORVANTIS_CA_FILE");
        qputenv("CORVANTIS_CA_FILE", ca_file);
        // The setting takes effect through this reload, so the variable must be set before it, and
        // the environment built after it.
        reload_deployment();
        const QProcessEnvironment environment = _get_restic_env(repository(record({ceph_storage()})));
        // Put back before the comparisons, because a failing QCOMPARE leaves the function at once
        // and later tests would inherit the changed authority.
        qputenv("CORVANTIS_CA_FILE", saved);
        reload_deployment();
        // An absent variable also reads as an empty string, so presence needs a check of its own.
        QCOMPARE(environment.contains("RESTIC_CACERT"), !expected.isEmpty());
        QCOMPARE(environment.value("RESTIC_CACERT"), expected);
    }

    void opened_with_another_password_changes_the_repository_password_alone_data()
    {
        QTest::addColumn<QJsonObject>("computer");
        QTest::newRow("rest storage") << record({rest_storage()});
        QTest::newRow("object storage") << record({ceph_storage()});
    }
    void opened_with_another_password_changes_the_repository_password_alone()
    {
        QFETCH(QJsonObject, computer);
        test::TempHome home;
        const test::ScopedPlatformIdentity identity(QStringLiteral("linux"));
        Environment expected = as_map(_get_restic_env(repository(computer)));
        // The one entry that may differ. For a REST storage, RESTIC_REST_PASSWORD must keep the
        // record's value although both start out from the same field.
        expected["RESTIC_PASSWORD"] = QStringLiteral("the new one");
        QCOMPARE(as_map(_get_restic_env(opened_with(repository(computer), RepositoryPassword{"the new one"}))),
                 expected);
    }

    void described_environment_hides_every_secret_value()
    {
        QProcessEnvironment environment = _get_restic_env(repository(record({ceph_storage()})), 2);
        // An object storage has no REST password, so one is added by hand to have the four secret
        // variables in a single text.
        environment.insert("RESTIC_REST_PASSWORD", "rest-secret-5521");
        const QString text = describe_environment(environment);
        for (const QString& secret : {PASSWORD, S3_KEY, S3_SECRET, QStringLiteral("rest-secret-5521")})
            QVERIFY2(!text.contains(secret), qPrintable(text));
        for (const char* name :
             {"RESTIC_PASSWORD", "RESTIC_REST_PASSWORD", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY"})
            QVERIFY2(text.contains(QString(name) + "=***"), qPrintable(text));
        // What is not secret must stay readable, or the description would be of no use in a log.
        QVERIFY(text.contains("RESTIC_REPOSITORY=s3:" + S3_URL + "/77-1042"));
        QVERIFY(text.contains("GOMAXPROCS=2"));
    }

    // The backup and restore operations log their command and environment before starting the
    // engine; an engine that is not there keeps the test off the network.
    void logged_backup_and_restore_lines_carry_no_secret()
    {
        test::TempHome home;
        QDir().mkpath(LOGS_PATH());
        QTemporaryDir empty_assets;
        qputenv("CORVANTIS_ASSETS_DIR", empty_assets.path().toLocal8Bit());
        config().reset(IniDocument());

        // One round for each storage type, so that the password and the S3 keys all have a chance
        // to reach the log.
        for (const QJsonArray& storage : {QJsonArray{rest_storage()}, QJsonArray{ceph_storage()}}) {
            const Repository computer = repository(record(storage));
            QVERIFY(!run_backup(computer, home.path() + "/backup.txt")->started());
            QVERIFY(!run_restore(computer, "4f1e2d3c", home.path(), RestoreFilter({"/a"}), home.path() + "/restore.txt")
                         ->started());
        }
        qunsetenv("CORVANTIS_ASSETS_DIR");

        const QString log = read_general_log();
        QVERIFY(log.contains(" INFO Backup command:\n"));
        QVERIFY(log.contains(" INFO restore command:\n"));
        QVERIFY(log.contains(" INFO environment:\n"));
        // The masked names must be there: without these checks an empty log would pass the search
        // for secrets below.
        QVERIFY(log.contains("RESTIC_PASSWORD=***"));
        QVERIFY(log.contains("AWS_SECRET_ACCESS_KEY=***"));
        QVERIFY(log.contains("bin/corvantis.exe backup --json"));
        for (const QString& secret : {PASSWORD, S3_KEY, S3_SECRET})
            QVERIFY2(!log.contains(secret), qPrintable(log));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because a
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestResticEnv)
#include "tst_resticenv.moc"
