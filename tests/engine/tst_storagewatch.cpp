#include "engine/storagewatch.h"

#include <QTest>

using namespace corvantis;
using namespace std::chrono_literals;

namespace {

const QString SIGNATURE = QStringLiteral(
    "Stat(<config/>) returned error, retrying after 1.382380567s: Stat: The request signature we calculated does not "
    "match the signature you provided. Check your key and signing method.");
const QString UNKNOWN_KEY = QStringLiteral("Stat(<config/>) returned error, retrying after 913.389678ms: Stat: The "
                                           "access key ID you provided does not exist in our records.");
const QString DENIED = QStringLiteral("Stat(<config/>) returned error, retrying after 1.1s: Stat: Access Denied.");
const QString REST_REFUSED
    = QStringLiteral("Fatal: unable to open config file: unexpected HTTP response (401): 401 Unauthorized");
const QString REST_FORBIDDEN = QStringLiteral(
    "Save(<lock/4f1e>) returned error, retrying after 720ms: unexpected HTTP response (403): 403 Forbidden");
const QString UNREACHABLE = QStringLiteral("List(lock) returned error, retrying after 1.58s: Get "
                                           "\"http://127.0.0.1:9/b/?prefix=locks%2F\": dial tcp 127.0.0.1:9: "
                                           "connect: connection refused");
const QString REST_REFUSED_AT_EXIT
    = QStringLiteral("{\"message_type\":\"exit_error\",\"code\":1,\"message\":\"Fatal: unable to open config "
                     "file: unexpected HTTP response (401): 401 Unauthorized\"}");
const QString FILE_NAMED_ACCESS_DENIED = QStringLiteral(
    "{\"message_type\":\"error\",\"error\":{\"message\":\"open /home/a/Access Denied.txt: permission denied\"},"
    "\"during\":\"archival\",\"item\":\"/home/a/Access Denied.txt\"}");
const QString NO_BUCKET = QStringLiteral(
    "Stat(<config/>) returned error, retrying after 1.17s: Stat: The specified bucket does not exist.");
const QString SUSPENDED
    = QStringLiteral("Stat(<config/>) returned error, retrying after 552ms: Stat: Error response code UserSuspended.");
const QString NO_BUCKET_CODE
    = QStringLiteral("List(lock) returned error, retrying after 1.7s: Error response code NoSuchBucket.");
const QString WORKED = QStringLiteral("List(lock) operation successful after 3 retries");

const QString SECRET_KEY_REFUSED = QStringLiteral("the storage refused the secret key");
const QString UNKNOWN_ACCESS_KEY = QStringLiteral("the storage does not know the access key");
const QString ACCESS_DENIED = QStringLiteral("the storage denied access to the repository");
const QString USER_REFUSED = QStringLiteral("the storage refused the user name or password");
const QString NOT_HELD = QStringLiteral("the storage does not hold the repository");
const QString NOT_REACHED = QStringLiteral("the storage could not be reached for 60 seconds");

// "<seconds>|<line>": the line read at that second; "<seconds>|" alone: a check while none comes.
QString at(int seconds, const QString& line = QString())
{
    return QString::number(seconds) + QLatin1Char('|') + line;
}

}  // namespace

class TestStorageWatch : public QObject {
    Q_OBJECT

private slots:
    void the_engine_lines_decide_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");

        QTest::newRow("S3 signature mismatch") << QStringList{at(0, SIGNATURE)} << "refused" << SECRET_KEY_REFUSED;
        QTest::newRow("S3 unknown access key") << QStringList{at(0, UNKNOWN_KEY)} << "refused" << UNKNOWN_ACCESS_KEY;
        QTest::newRow("S3 access denied") << QStringList{at(0, DENIED)} << "refused" << ACCESS_DENIED;
        QTest::newRow("S3 bucket gone") << QStringList{at(0, NO_BUCKET)} << "missing" << NOT_HELD;
        QTest::newRow("S3 bucket gone, by its code alone")
            << QStringList{at(0, NO_BUCKET_CODE)} << "missing" << NOT_HELD;
        QTest::newRow("S3 user suspended")
            << QStringList{at(0, SUSPENDED)} << "refused" << QStringLiteral("the storage has suspended the account");
        QTest::newRow("REST 401 as the engine's last word")
            << QStringList{at(0, "repository 4f1e opened"), at(1, REST_REFUSED)} << "refused" << USER_REFUSED;
        QTest::newRow("REST 401 in the engine's JSON exit error")
            << QStringList{at(0, REST_REFUSED_AT_EXIT)} << "refused" << USER_REFUSED;
        QTest::newRow("REST 403 while retrying") << QStringList{at(0, REST_FORBIDDEN)} << "refused" << ACCESS_DENIED;
        QTest::newRow("a refusal after a long outage is still a refusal")
            << QStringList{at(0, UNREACHABLE), at(50, SIGNATURE), at(200)} << "refused" << SECRET_KEY_REFUSED;
        QTest::newRow("a file of that name is the person's, not the storage's")
            << QStringList{at(0, FILE_NAMED_ACCESS_DENIED)} << ""
            << "";

        QTest::newRow("retrying for longer than the bound")
            << QStringList{at(0, UNREACHABLE), at(20, UNREACHABLE), at(61)} << "unreachable" << NOT_REACHED;
        QTest::newRow("the bound holds also when the engine says nothing more")
            << QStringList{at(0, UNREACHABLE), at(60), at(61)} << "unreachable" << NOT_REACHED;
        QTest::newRow("retrying for exactly the bound")
            << QStringList{at(0, UNREACHABLE), at(30, UNREACHABLE), at(60)} << ""
            << "";
        QTest::newRow("a success restarts the clock")
            << QStringList{at(0, UNREACHABLE), at(40, WORKED), at(50, UNREACHABLE), at(100, UNREACHABLE), at(110)} << ""
            << "";
        QTest::newRow("the retries after a success have their own bound")
            << QStringList{at(0, UNREACHABLE), at(40, WORKED), at(50, UNREACHABLE), at(111)} << "unreachable"
            << NOT_REACHED;
        QTest::newRow("a failure stays after a later success")
            << QStringList{at(0, UNREACHABLE), at(61), at(62, WORKED), at(70)} << "unreachable" << NOT_REACHED;
        QTest::newRow("a long healthy run")
            << QStringList{at(0, "open repository"), at(100, "no parent snapshot found, will read all files"),
                           at(3600, "Files: 3 new, 0 changed, 0 unmodified"), at(7200)}
            << ""
            << "";
    }
    void the_engine_lines_decide()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        const StorageWatch::Clock::time_point start{};
        StorageWatch watch;
        for (const QString& event : events) {
            const StorageWatch::Clock::time_point now = start + std::chrono::seconds(event.section('|', 0, 0).toInt());
            const QString line = event.section('|', 1);
            if (line.isEmpty())
                watch.check(now);
            else
                watch.take_line(line.toUtf8(), now);
        }
        if (kind.isEmpty()) {
            QVERIFY2(!watch.failure(), qPrintable(watch.failure() ? watch.failure()->cause : QString()));
            return;
        }
        QVERIFY(watch.failure());
        const QMap<QString, StorageFailure::Kind> kinds{{"refused", StorageFailure::Kind::Refused},
                                                        {"missing", StorageFailure::Kind::Missing},
                                                        {"unreachable", StorageFailure::Kind::Unreachable}};
        QCOMPARE(watch.failure()->kind, kinds.value(kind));
        QCOMPARE(watch.failure()->cause, cause);
    }
};

QTEST_GUILESS_MAIN(TestStorageWatch)
#include "tst_storagewatch.moc"
