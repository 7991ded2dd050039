#include "backupfixture.h"
#include "core/config.h"
#include "keyringtestmain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

using namespace corvantis;

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;

}  // namespace

// A window waits for a background call (the settings' name update, which the service holds) when
// the program is ended: by the event loop's exit, by SIGTERM or by the tray's Quit. The program
// must neither crash nor act on the answer, and must not wait for the call beyond its bound.
class TestEndDuringCall : public QObject {
    Q_OBJECT
private slots:
    void the_program_ends_without_the_answer_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("call_ms");
        QTest::addColumn<int>("bound_ms");
        QTest::newRow("exit, the call ends within the bound") << "exit" << 3000 << 30000;
        QTest::newRow("SIGTERM, the call ends within the bound") << "sigterm" << 3000 << 30000;
        QTest::newRow("Quit, the call ends within the bound") << "quit" << 3000 << 30000;
        QTest::newRow("exit, the call outlasts the bound") << "exit" << 60000 << 2000;
    }
    void the_program_ends_without_the_answer()
    {
        QFETCH(QString, way);
        QFETCH(int, call_ms);
        QFETCH(int, bound_ms);
        test::InitializedClient client;
        QVERIFY2(client.ready(), qPrintable(client.error()));
        config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual"));
        QVERIFY(client.service().fault({"PUT", "/api/v1/backups/update/\\d+", 0, call_ms, "", 1}));

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer running;
        running.start();
        program.start(CORVANTIS_END_DURING_CALL, {way, QString::number(bound_ms)});
        QVERIFY(program.waitForFinished(RUN_TIMEOUT_MS));
        const qint64 ran_ms = running.elapsed();
        const QString output = QString::fromUtf8(program.readAllStandardOutput());

        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(output.contains("call running\n") && output.contains("settled 0\n"), qPrintable(output));
        const QString log = client.general_log();
        QVERIFY(log.contains(" INFO Stopping the program's work.\n"));
        QVERIFY(!log.contains("Settings saved."));
        if (call_ms < bound_ms) {
            QVERIFY(log.contains(" INFO Every worker has stopped.\n"));
        } else {
            QVERIFY(log.contains(QStringLiteral(" ERROR 1 worker(s) still running after %1 ms; the program ends "
                                                "without them.\n")
                                     .arg(bound_ms)));
            // It ended while the service still held the call.
            QVERIFY2(ran_ms < call_ms, qPrintable(QString::number(ran_ms)));
        }
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestEndDuringCall)
#include "tst_endduringcall.moc"
