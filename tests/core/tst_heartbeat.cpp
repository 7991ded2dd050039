/*
 * Checks how a time stored in the heartbeat file decides whether another instance is running. Each
 * case gets its own temporary home and a clock set to NOW, writes a heartbeat by hand or through
 * heartbeat(), and asks is_alive(). Moving the clock makes a stored time older without waiting.
 */
#include "core/clock.h"
#include "core/heartbeat.h"
#include "core/paths.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace corvantis;

namespace {

// The quarter second makes a lost fraction visible: as text in seconds this is 1765790000.25.
const QDateTime NOW = QDateTime::fromMSecsSinceEpoch(1765790000250);

void write_heartbeat(const QByteArray& content)
{
    QFile file(HEARTBEAT_PATH());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray read_heartbeat()
{
    QFile file(HEARTBEAT_PATH());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the file's format, seconds since the epoch with a fraction. An age of 1.5 gives
// 1765789998.750; a negative age lies in the future, so -3600 gives 1765793600.250.
QByteArray seconds_before_now(double age)
{
    return QByteArray::number(NOW.toMSecsSinceEpoch() / 1000.0 - age, 'f', 3);
}

}  // namespace

class TestHeartbeat : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        // Opening a file for writing does not create its folder, so the folder must exist before a
        // case writes a heartbeat.
        QVERIFY(QDir().mkpath(HOME_PATH()));
        clock_.emplace(NOW);
    }
    void cleanup()
    {
        clock_.reset();
        home_.reset();
    }

    void no_heartbeat_file_means_nobody_runs() { QVERIFY(!is_alive()); }

    void age_decides_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("alive");
        QTest::newRow("1.5 seconds old") << seconds_before_now(1.5) << true;
        // The limit itself is already too old: only an age below 2.0 seconds counts as alive.
        QTest::newRow("exactly 2.0 seconds old") << seconds_before_now(2.0) << false;
        QTest::newRow("an hour old") << seconds_before_now(3600) << false;
        QTest::newRow("white space around") << QByteArray(" ") + seconds_before_now(0.5) + "\n" << true;
    }
    void age_decides()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, alive);
        write_heartbeat(content);
        QCOMPARE(is_alive(), alive);
    }

    void unreadable_content_counts_as_alive_and_is_rewritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("not a time");
    }
    void unreadable_content_counts_as_alive_and_is_rewritten()
    {
        QFETCH(QByteArray, content);
        write_heartbeat(content);
        QVERIFY(is_alive());
        QFile file(HEARTBEAT_PATH());
        QVERIFY(file.open(QIODevice::ReadOnly));
        bool parsed = false;
        QCOMPARE(file.readAll().toDouble(&parsed), NOW.toMSecsSinceEpoch() / 1000.0);
        QVERIFY(parsed);
        // The first is_alive() call stored the current time in place of the bad content. With
        // nobody renewing it, that time is exactly 2 seconds old now, so bad content cannot block
        // starts for good.
        clock_->set(NOW.addSecs(2));
        QVERIFY(!is_alive());
    }

    // The clock was set back an hour after the last instance ended.
    void a_heartbeat_from_the_future_that_nobody_rewrites_is_no_instance()
    {
        write_heartbeat(seconds_before_now(-3600));
        QVERIFY(!is_alive());
        // The file keeps its time from the future; the check must not replace it with the current
        // one.
        QCOMPARE(read_heartbeat(), seconds_before_now(-3600));
    }

    // The clock was set back while an instance runs: it goes on rewriting the heartbeat.
    void a_heartbeat_from_the_future_that_is_rewritten_is_a_live_instance()
    {
        write_heartbeat(seconds_before_now(-3600));
        std::atomic<bool> ended = false;
        std::thread running_instance([&ended] {
            // Its next tick comes after the guard has read the time from the future.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            while (!ended) {
                heartbeat();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        // Kept in a variable because a failing QVERIFY returns at once, and destroying a thread
        // that has not been joined terminates the program.
        const bool alive = is_alive();
        ended = true;
        running_instance.join();
        QVERIFY(alive);
    }

    void an_ended_instance_leaves_a_heartbeat_that_lets_the_next_start_go_ahead()
    {
        heartbeat();
        QVERIFY(is_alive());
        heartbeat_ended();
        QVERIFY(!is_alive());
        // Still a time, as an older version's guard reads it: long past, also for a clock set back.
        bool parsed = false;
        const double stored = read_heartbeat().toDouble(&parsed);
        QVERIFY(parsed);
        // Even with the clock ten years back, the stored time must be at least 2 seconds old, or
        // the next start would be held up.
        clock_->set(NOW.addYears(-10));
        QVERIFY(current_time().toMSecsSinceEpoch() / 1000.0 - stored >= 2.0);
        QVERIFY(!is_alive());
    }

    void heartbeat_writes_a_fraction_without_line_end()
    {
        heartbeat();
        QFile file(HEARTBEAT_PATH());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("1765790000.25"));
        clock_->set(QDateTime::fromMSecsSinceEpoch(1765790000000));
        heartbeat();
        // The same handle is read again, so heartbeat() has to rewrite the file in place; a file
        // renamed over it would leave the old content here. It must also truncate: 1765790000.0
        // written over 1765790000.25 would otherwise read 1765790000.05.
        file.seek(0);
        QCOMPARE(file.readAll(), QByteArray("1765790000.0"));
    }

private:
    std::unique_ptr<test::TempHome> home_;
    std::optional<test::ScopedClock> clock_;
};

QTEST_GUILESS_MAIN(TestHeartbeat)
#include "tst_heartbeat.moc"
