/*
 * Checks the logger's line format, its change of file at midnight, whole lines from several
 * threads and the case of a missing folder. init() gives each test a fresh TempHome with a logs
 * folder in it, and cleanup() drops it again. The tests write through get_logger() and read the
 * files back with lines_of(). Where a date matters, ScopedClock supplies the time.
 */
#include "core/clock.h"
#include "core/logger.h"
#include "core/paths.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace corvantis;

namespace {

// A file that can't be opened gives an empty list, just as an empty file does, so a missing log
// shows up in a test as a wrong line count.
QStringList lines_of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString log_file_for(const QString& date)
{
    return QDir(LOGS_PATH()).filePath(QStringLiteral("general-") + date + QStringLiteral(".txt"));
}

}  // namespace

class TestLogger : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(QDir().mkpath(LOGS_PATH()));
    }
    void cleanup() { home_.reset(); }

    void lines_have_time_level_and_message()
    {
        // 89 milliseconds must come out as ",089", which shows that the field is padded to three
        // digits.
        const test::ScopedClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
        get_logger().info(QStringLiteral("Application started."));
        get_logger().error(QStringLiteral("Computer fetch failed."));
        get_logger().info(false);
        get_logger().info(12341234);
        QCOMPARE(lines_of(log_file_for("2026-03-04")),
                 QStringList({"2026-03-04 05:06:07,089 INFO Application started.",
                              "2026-03-04 05:06:07,089 ERROR Computer fetch failed.",
                              "2026-03-04 05:06:07,089 INFO False", "2026-03-04 05:06:07,089 INFO 12341234"}));
    }

    void the_first_call_after_midnight_moves_to_the_new_file()
    {
        QDateTime now(QDate(2026, 12, 31), QTime(23, 59, 59, 900));
        // The clock reads now by reference, so a later assignment moves the time without a second
        // ScopedClock.
        const test::ScopedClock clock([&now] { return now; });
        Logger& holder = get_logger();
        holder.info(QStringLiteral("before midnight"));
        now = QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 100));
        // The date has changed, but only get_logger() picks the file. This line therefore joins
        // the first one in the December file, which ends with two lines.
        holder.info(QStringLiteral("still the old file until someone asks again"));
        get_logger();
        holder.info(QStringLiteral("after midnight"));
        QCOMPARE(lines_of(log_file_for("2026-12-31")).size(), 2);
        const QStringList new_day = lines_of(log_file_for("2027-01-01"));
        QCOMPARE(new_day.size(), 1);
        QVERIFY(new_day.first().endsWith(QLatin1String("INFO after midnight")));
    }

    void lines_from_many_threads_never_interleave()
    {
        constexpr int threads = 4;
        constexpr int per_thread = 200;
        QList<QThread*> workers;
        for (int t = 0; t < threads; ++t) {
            // t is captured by value because the loop changes it while earlier workers are
            // running.
            workers.append(QThread::create([t] {
                for (int i = 0; i < per_thread; ++i)
                    get_logger().info(QStringLiteral("thread %1 line %2 ").arg(t).arg(i)
                                      + QString(60, QLatin1Char('x')));
            }));
            workers.last()->start();
        }
        for (QThread* worker : workers) {
            // A QThread must have finished before it is deleted, and the log is complete only once
            // the last worker is done.
            worker->wait();
            delete worker;
        }
        // The real clock runs here, so the path comes from target() instead of a fixed date.
        const QStringList lines = lines_of(get_logger().target());
        QCOMPARE(lines.size(), threads * per_thread);
        // The anchors and the exact run of 60 x's make a cut or merged line fail, even when the
        // total of 4 * 200 = 800 lines is right.
        const QRegularExpression shape(
            QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} INFO thread \d line \d+ x{60}$)"));
        for (const QString& line : lines)
            QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    }

    void a_missing_logs_folder_drops_lines_quietly()
    {
        QDir(LOGS_PATH()).removeRecursively();
        get_logger().info(QStringLiteral("nowhere to go"));
        QVERIFY(!QFile::exists(get_logger().target()));
    }

private:
    std::unique_ptr<test::TempHome> home_;
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
