/*
 * Checks that a failing credential store is told and not passed over. The first test signs in
 * against a development service and runs the set-up, which must stop with a message; the second
 * runs the logout's removal of the password and reads the log file and the recorded reports. Both
 * make a temporary home before initialize_core(), so that config and log belong to the test.
 */
#include "account/clientinitialization.h"
#include "account/signout.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/logger.h"
#include "core/status.h"
#include "devservicefixture.h"
#include "reportrecorder.h"
#include "service/api.h"
#include "temphome.h"

#include <QTest>

using namespace corvantis;

// Runs with a session bus address that leads nowhere (see CMakeLists.txt), so the credential
// store cannot be reached.
class TestInitializationWithoutKeyring : public QObject {
    Q_OBJECT
private slots:
    void a_password_that_cannot_be_stored_leaves_the_client_uninitialised()
    {
        test::DevService service;
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.apply_to_environment();
        test::TempHome home;
        QVERIFY(initialize_core().ok());
        const auto answer = login("alice", "alice-password");
        QVERIFY(answer);
        // The token is taken by hand from the answer's user.access_token, as login() is called
        // here without a dialog.
        config().set(key::AUTH_TOKEN, answer->value("user").toObject().value("access_token").toString());

        // The callback returns true at once, so no time is spent in it.
        const QString message
            = initialize_client("alice", "alice-password", [](std::chrono::milliseconds) { return true; });
        QVERIFY2(message.startsWith("The password could not be saved in the credential store"), qPrintable(message));
        QVERIFY(!message.contains("alice-password"));
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("no"));
        QCOMPARE(get_current_status(), QString());
    }

    void a_password_that_cannot_be_removed_at_logout_is_logged_and_reported()
    {
        test::TempHome home;
        QVERIFY(initialize_core().ok());
        // The recorder is made before the call whose report it has to catch.
        test::ReportRecorder reports;
        QVERIFY(!forget_account_password());
        const QString log = read_text_file(get_logger().target());
        QVERIFY2(log.contains(" ERROR The password could not be removed from the credential store: "), qPrintable(log));
        QVERIFY(!log.contains("Account password removed"));
        const QStringList sent = reports.reports();
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first().startsWith("The password could not be removed from the credential store: "));
    }
};

QTEST_MAIN(TestInitializationWithoutKeyring)
#include "tst_initialization_without_keyring.moc"
