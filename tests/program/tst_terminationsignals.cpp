/*
 * Checks that SIGTERM and SIGINT, raised in the test's own process, end the Qt event loop with
 * status 0 once quit_on_termination_signals has run.
 */
#include "program/terminationsignals.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace corvantis;

class TestTerminationSignals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { quit_on_termination_signals(); }

    void each_signal_ends_the_event_loop_with_status_zero_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void each_signal_ends_the_event_loop_with_status_zero()
    {
        QFETCH(int, signal);
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        // If the signal does not end the loop, this does after 30 seconds, and -1 fails the
        // comparison.
        QTimer::singleShot(30000, [] { QCoreApplication::exit(-1); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
