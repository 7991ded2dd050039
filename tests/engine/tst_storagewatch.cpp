/*
 * Drives StorageWatch through scripted runs of the engine and checks which storage failure, if
 * any, it reports. A row lists its events as short strings: an output line, a check during
 * silence, or a count of bytes written, each with its second. The test parses them back, adds the
 * seconds to a fixed starting point and calls the matching method, so an outage of minutes takes
 * no real time. A row with an empty kind expects no failure. The rows tell apart lines that settle
 * the matter at once, lines that start a clock of 60 seconds, and lines that only look like
 * either.
 */
#include "engine/storagewatch.h"

#include <QTest>

using namespace corvantis;
using namespace std::chrono_literals;

namespace {

// The engine announces a retry here, yet the cause cannot pass by waiting, so the rows expect a
// refusal on the first such line.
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
// Names no refusal, so it can do no more than start the clock.
const QString UNREACHABLE = QStringLiteral("List(lock) returned error, retrying after 1.58s: Get "
                                           "\"http://127.0.0.1:9/b/?prefix=locks%2F\": dial tcp 127.0.0.1:9: "
                                           "connect: connection refused");
const QString REST_REFUSED_AT_EXIT
    = QStringLiteral("{\"message_type\":\"exit_error\",\"code\":1,\"message\":\"Fatal: unable to open config "
                     "file: unexpected HTTP response (401): 401 Unauthorized\"}");
// Holds the words of a refusal as part of a file name, in a message about a file and not about the
// storage.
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
// A server error is no refusal; it counts as a retry, and the success line for the same pack ends
// it.
const QString PACK_RETRIED = QStringLiteral("Save(<data/9c1d0e>) returned error, retrying after 1.2s: unexpected HTTP "
                                            "response (500): 500 Internal Server Error");
const QString PACK_WORKED = QStringLiteral("Save(<data/9c1d0e>) operation successful after 1 retries");
const QString LOAD_DENIED = QStringLiteral("Load(<data/9c1d0e>, 0, 0) failed: Access Denied.");
const QString FATAL_UNKNOWN_KEY = QStringLiteral(
    "Fatal: unable to open config file: Stat: The access key ID you provided does not exist in our records.");
const QString OTHER_EXIT_ERROR = QStringLiteral(
    "{\"message_type\":\"exit_error\",\"code\":1,\"message\":\"Fatal: all source directories/files do not exist\"}");

// The causes are compared word for word, so a change of wording in the watch has to be made here
// as well.
const QString SECRET_KEY_REFUSED = QStringLiteral("the storage refused the secret key");
const QString UNKNOWN_ACCESS_KEY = QStringLiteral("the storage does not know the access key");
const QString ACCESS_DENIED = QStringLiteral("the storage denied access to the repository");
const QString USER_REFUSED = QStringLiteral("the storage refused the user name or password");
const QString NOT_HELD = QStringLiteral("the storage does not hold the repository");
const QString NOT_REACHED = QStringLiteral("the storage could not be reached for 60 seconds");

constexpr qint64 KIB = 1024;
constexpr qint64 MIB = 1024 * KIB;

// "<seconds>|<line>": the line read at that second; "<seconds>|" alone: a check while none comes.
QString at(int seconds, const QString& line = QString())
{
    // at(61) gives "61|", which the test reads as a check; an empty output line therefore cannot
    // be written as an event.
    return QString::number(seconds) + QLatin1Char('|') + line;
}

// "<seconds>#<bytes>": the child's writes counted at that second.
QString wrote(int seconds, qint64 bytes)
{
    // wrote(30, 300 * KIB) gives "30#307200". The count is a running total, not the bytes since
    // the last event.
    return QString::number(seconds) + QLatin1Char('#') + QString::number(bytes);
}

// The engine's word for an included path that is gone; the path is the person's.
QString missing(const QString& path)
{
    // The path stands at the start of the line, where it can imitate the beginning of an engine
    // message.
    return path + QStringLiteral(" does not exist, skipping");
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
        // The code has to suffice, since this line lacks the sentence that explains it.
        QTest::newRow("S3 bucket gone, by its code alone")
            << QStringList{at(0, NO_BUCKET_CODE)} << "missing" << NOT_HELD;
        QTest::newRow("S3 user suspended")
            << QStringList{at(0, SUSPENDED)} << "refused" << QStringLiteral("the storage has suspended the account");
        QTest::newRow("REST 401 as the engine's last word")
            << QStringList{at(0, "repository 4f1e opened"), at(1, REST_REFUSED)} << "refused" << USER_REFUSED;
        QTest::newRow("REST 401 in the engine's JSON exit error")
            << QStringList{at(0, REST_REFUSED_AT_EXIT)} << "refused" << USER_REFUSED;
        QTest::newRow("REST 403 while retrying") << QStringList{at(0, REST_FORBIDDEN)} << "refused" << ACCESS_DENIED;
        // The refusal at 50 comes within the bound and settles the cause; the check at 200 must
        // not turn it into an unreachable storage.
        QTest::newRow("a refusal after a long outage is still a refusal")
            << QStringList{at(0, UNREACHABLE), at(50, SIGNATURE), at(200)} << "refused" << SECRET_KEY_REFUSED;
        QTest::newRow("a file of that name is the person's, not the storage's")
            << QStringList{at(0, FILE_NAMED_ACCESS_DENIED)} << ""
            << "";
        QTest::newRow("a refusal as a retried operation's last word")
            << QStringList{at(0, LOAD_DENIED)} << "refused" << ACCESS_DENIED;
        QTest::newRow("S3 refusal as the engine's fatal word")
            << QStringList{at(0, FATAL_UNKNOWN_KEY)} << "refused" << UNKNOWN_ACCESS_KEY;
        QTest::newRow("an exit error that is not the storage's") << QStringList{at(0, OTHER_EXIT_ERROR)} << ""
                                                                 << "";
        for (const QString& name :
             {QStringLiteral("Access Denied"), QStringLiteral("Error response code NoSuchBucket"),
              QStringLiteral("Error response code SignatureDoesNotMatch"),
              QStringLiteral("unexpected HTTP response (401)"), QStringLiteral("The specified bucket does not exist"),
              QStringLiteral("The request signature we calculated does not match")}) {
            // The name is tried at the end of the path, right before the engine's own words, and
            // again in the middle of one.
            QTest::addRow("a missing folder named \"%s\"", qPrintable(name))
                << QStringList{at(0, missing("/home/a/" + name)), at(1, missing("/home/a/Documents/" + name + "/x"))}
                << ""
                << "";
        }
        QTest::newRow("a missing Windows folder named like a refusal")
            << QStringList{at(0, missing("C:\\Users\\a\\Access Denied"))} << ""
            << "";
        // Taken for a retry, this line would start the clock at 0, and the check at 200 would
        // report an unreachable storage.
        QTest::newRow("a missing folder named like a retry starts no clock")
            << QStringList{at(0, missing("/home/a/List(lock) returned error, retrying after 1s: x")), at(200)} << ""
            << "";

        // The clock runs from the first retry: the one at 20 does not restart it, and 61 is past
        // the bound.
        QTest::newRow("retrying for longer than the bound")
            << QStringList{at(0, UNREACHABLE), at(20, UNREACHABLE), at(61)} << "unreachable" << NOT_REACHED;
        // A check alone must be able to report the failure: 60 is still within the bound, 61 is
        // not.
        QTest::newRow("the bound holds also when the engine says nothing more")
            << QStringList{at(0, UNREACHABLE), at(60), at(61)} << "unreachable" << NOT_REACHED;
        // The bound itself is allowed, as 60 - 0 is not more than 60.
        QTest::newRow("retrying for exactly the bound")
            << QStringList{at(0, UNREACHABLE), at(30, UNREACHABLE), at(60)} << ""
            << "";
        // The success at 40 ends the first count. The next begins at 50, so 110 is exactly 60
        // seconds later and still allowed.
        QTest::newRow("a success restarts the clock")
            << QStringList{at(0, UNREACHABLE), at(40, WORKED), at(50, UNREACHABLE), at(100, UNREACHABLE), at(110)} << ""
            << "";
        // One second more than in the row above: 111 - 50 is 61.
        QTest::newRow("the retries after a success have their own bound")
            << QStringList{at(0, UNREACHABLE), at(40, WORKED), at(50, UNREACHABLE), at(111)} << "unreachable"
            << NOT_REACHED;
        // The failure is set at 61 and is final; the success at 62 comes too late to clear it.
        QTest::newRow("a failure stays after a later success")
            << QStringList{at(0, UNREACHABLE), at(61), at(62, WORKED), at(70)} << "unreachable" << NOT_REACHED;
        QTest::newRow("a retried pack's success stops the clock")
            << QStringList{at(0, PACK_RETRIED), at(50, PACK_WORKED), at(200)} << ""
            << "";

        // The count of 0 at second 1 is the starting level. The 2 MiB at 40 show that data flows,
        // so the clock runs from 40, and 100 is just within the bound.
        QTest::newRow("bytes written while retrying restart the clock")
            << QStringList{at(0, PACK_RETRIED), wrote(1, 0), wrote(40, 2 * MIB), at(100)} << ""
            << "";
        // Each step adds 300 KiB, enough for a restart. The last one is at 150, which leaves 50
        // seconds at the final check.
        QTest::newRow("a slow upload keeps restarting it")
            << QStringList{at(0, PACK_RETRIED),    wrote(1, 0),
                           wrote(30, 300 * KIB),   wrote(60, 600 * KIB),
                           wrote(90, 900 * KIB),   wrote(120, 1200 * KIB),
                           wrote(150, 1500 * KIB), at(200)}
            << ""
            << "";
        // The 10 KiB at 70 are too little to count, so the clock still runs from 40 and 101 is one
        // second too late.
        QTest::newRow("the restarted clock has its bound")
            << QStringList{at(0, PACK_RETRIED), wrote(1, 0), wrote(40, 2 * MIB), wrote(70, 2 * MIB + 10 * KIB), at(101)}
            << "unreachable" << NOT_REACHED;
        // Retries send some bytes themselves. The 200 KiB gathered by 50 must not restart the
        // clock, or the check at 61 would find it only 11 seconds old.
        QTest::newRow("the writes of failing retries are no sign of life")
            << QStringList{at(0, UNREACHABLE),  wrote(1, 0),          wrote(20, 80 * KIB),
                           at(30, UNREACHABLE), wrote(50, 200 * KIB), at(61)}
            << "unreachable" << NOT_REACHED;
        // The clock starts at 10, and the first count after that is the starting level, not the 0
        // from before. Measured from 0, the 50 MiB would restart the clock at 11, and 71 would be
        // within the bound.
        QTest::newRow("writes before the retry count for nothing")
            << QStringList{wrote(0, 0), at(10, UNREACHABLE), wrote(11, 50 * MIB), wrote(60, 50 * MIB + 100 * KIB),
                           at(71)}
            << "unreachable" << NOT_REACHED;
        // From the low of 440 KiB, 700 KiB is a gain of 260 and restarts the clock at 30, so 85 is
        // in time. Measured from 500 KiB the gain would be 200, which the row on failing retries
        // shows to be too little.
        QTest::newRow("a count that falls back as the pipes empty is measured from its low")
            << QStringList{at(0, PACK_RETRIED), wrote(1, 500 * KIB), wrote(2, 440 * KIB), wrote(30, 700 * KIB), at(85)}
            << ""
            << "";
        // The 5 MiB were written while no clock ran. The clock from 40 takes them as its starting
        // level at 41 and sees 10 KiB more, so it expires at 101. A level kept from the first
        // clock would have restarted it at 41.
        QTest::newRow("a clock started afresh after a success waits for its own writes")
            << QStringList{at(0, PACK_RETRIED), wrote(1, 0),        at(20, PACK_WORKED),           wrote(30, 5 * MIB),
                           at(40, UNREACHABLE), wrote(41, 5 * MIB), wrote(90, 5 * MIB + 10 * KIB), at(101)}
            << "unreachable" << NOT_REACHED;
        // Without a retry line no clock starts, so two hours with few lines are no failure.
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
        // An arbitrary origin: the watch is given its times, so the differences are what matters.
        const StorageWatch::Clock::time_point start{};
        StorageWatch watch;
        for (const QString& event : events) {
            const qsizetype bar = event.indexOf(QLatin1Char('|'));
            const qsizetype hash = event.indexOf(QLatin1Char('#'));
            // The seconds are plain digits, so the separator that comes first is the event's own.
            // In "0|a#b" the bar wins, and the "#" belongs to the line.
            const bool is_count = hash >= 0 && (bar < 0 || hash < bar);
            const qsizetype split = is_count ? hash : bar;
            const StorageWatch::Clock::time_point now = start + std::chrono::seconds(event.left(split).toInt());
            const QString rest = event.mid(split + 1);
            if (is_count)
                watch.take_written(rest.toULongLong(), now);
            else if (rest.isEmpty())
                watch.check(now);
            else
                watch.take_line(rest.toUtf8(), now);
        }
        if (kind.isEmpty()) {
            // The message asks for the failure again because it may be built when there is none,
            // and then there is no cause to read.
            QVERIFY2(!watch.failure(), qPrintable(watch.failure() ? watch.failure()->cause : QString()));
            return;
        }
        // Must come before the comparisons, which read through the result.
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
