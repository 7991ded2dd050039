#include "core/clock.h"
#include "core/heartbeat.h"
#include "core/paths.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace corvantis;

namespace {

const QDateTime NOW = QDateTime::fromMSecsSinceEpoch(1765790000250);

void write_heartbeat(const QByteArray& content)
{
    QFile file(HEARTBEAT_PATH());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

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
        QTest::newRow("exactly 2.0 seconds old") << seconds_before_now(2.0) << false;
        QTest::newRow("an hour old") << seconds_before_now(3600) << false;
        QTest::newRow("in the future") << seconds_before_now(-30) << true;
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
        clock_->set(NOW.addSecs(2));
        QVERIFY(!is_alive());
    }

    void a_future_heartbeat_blocks_until_the_clock_passes_it()
    {
        write_heartbeat(seconds_before_now(-10));
        clock_->set(NOW.addMSecs(11900));
        QVERIFY(is_alive());
        clock_->set(NOW.addSecs(12));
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
        file.seek(0);
        QCOMPARE(file.readAll(), QByteArray("1765790000.0"));
    }

private:
    std::unique_ptr<test::TempHome> home_;
    std::optional<test::ScopedClock> clock_;
};

QTEST_GUILESS_MAIN(TestHeartbeat)
#include "tst_heartbeat.moc"
