#include "backupfixture.h"
#include "core/config.h"
#include "core/status.h"
#include "keyringtestmain.h"
#include "systempeers.h"
#include "xdesktop.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

using namespace corvantis;

namespace {

constexpr int START_MS = 30000;
constexpr int PASS_MS = 180000;
constexpr char PANEL[] = "^Corvantis Control Panel$";

}  // namespace

// The built program on a private X display, with NetworkManager, UPower and the login manager on a
// private system bus, the local service and the real engine: on a metered connection its scheduled
// backup waits and the panel says so; once the connection is unmetered, the backup runs.
class TestLaptopProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(peers_.start(), qPrintable(peers_.error()));
        QVERIFY2(desktop_.start(), qPrintable(desktop_.error()));
    }

    void a_backup_waits_for_an_unmetered_connection()
    {
        QVERIFY(peers_.set_metered(1));
        test::InitializedClient client;
        QVERIFY2(client.ready(), qPrintable(client.error()));
        QVERIFY(config().set(key::BACKUP_SCHEDULE, QStringLiteral("Automatic")));
        const qsizetype snapshots_before = client.snapshots().size();

        QProcess program;
        program.setProcessEnvironment(desktop_.environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANTIS_TEST_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        const auto ended = qScopeGuard([&program] {
            program.terminate();
            if (!program.waitForFinished(START_MS))
                program.kill();
            program.waitForFinished();
        });
        QVERIFY2(!desktop_.wait_for_window(PANEL, START_MS).isEmpty(), "the control panel did not show");
        QTRY_COMPARE_WITH_TIMEOUT(get_current_status(), QStringLiteral("Waiting for an unmetered connection"),
                                  START_MS);
        QVERIFY(desktop_.screenshot(QDir(QStringLiteral(CORVANTIS_LAPTOP_SHOTS)).filePath("waiting.png")));
        QCOMPARE(client.snapshots().size(), snapshots_before);
        QVERIFY(!client.general_log().contains("Inside execute_restic_backup_command"));

        QVERIFY(peers_.set_metered(2));
        QTRY_VERIFY_WITH_TIMEOUT(get_last_backed_up().startsWith("You are backed up as of "), PASS_MS);
        QCOMPARE(client.snapshots().size(), snapshots_before + 1);
        QVERIFY(client.general_log().contains(" INFO Scheduled backups no longer wait.\n"));
    }

private:
    // First: the program must reach this bus, not the machine's.
    test::SystemPeers peers_;
    test::XDesktop desktop_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestLaptopProgram)
#include "tst_laptopprogram.moc"
