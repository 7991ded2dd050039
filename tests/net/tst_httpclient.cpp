/*
 * Checks which addresses send_request() lets through: one in clear gets no answer and an error
 * that names the setting it came from, while plain HTTP to the loopback reaches its peer. Settings
 * travel as environment variables that take effect at reload_deployment(), so a test sets them,
 * reloads, and then sends. The refusal test sends credentials along and reads both the response
 * and the log file. cleanup() takes the variables away and reloads, so that no test sees another's
 * addresses.
 */
#include "core/deployment.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "net/httpclient.h"
#include "recordingendpoint.h"
#include "temphome.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace corvantis;

namespace {

// cleanup() unsets the variables listed here, so one that a test sets has to be in this list or it
// stays set for the tests after it.
const char* const SETTINGS[] = {"CORVANTIS_BASE_URL", "CORVANTIS_BASE_AUTH_URL", "CORVANTIS_BASE_AUTH_URL_DEV",
                                "CORVANTIS_REPORT_ADDRESS", "CORVANTIS_IS_DEV"};

}  // namespace

class TestHttpClient : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(QDir().mkpath(LOGS_PATH()));
    }
    void cleanup()
    {
        for (const char* variable : SETTINGS)
            qunsetenv(variable);
        // The reload comes after the variables are gone, so the deployment is read again without
        // them, and the home is released last.
        reload_deployment();
        home_.reset();
    }

    void an_address_in_clear_is_refused_naming_its_setting_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("named");
        QTest::newRow("service address") << QByteArray("CORVANTIS_BASE_AUTH_URL")
                                         << QByteArray("http://service.example.invalid")
                                         << "http://service.example.invalid/api/v1/auth/login"
                                         << "base_auth_url (CORVANTIS_BASE_AUTH_URL)";
        QTest::newRow("development service address")
            << QByteArray("CORVANTIS_BASE_AUTH_URL_DEV") << QByteArray("http://dev.example.invalid")
            << "http://dev.example.invalid/api/v1/backups/get_my"
            << "base_auth_url_dev (CORVANTIS_BASE_AUTH_URL_DEV)";
        // The value and the requested address differ as text: the part before the @ is gone and /4
        // has become /api/4/store/. The setting must be named all the same.
        QTest::newRow("error-report address")
            << QByteArray("CORVANTIS_REPORT_ADDRESS")
            << QByteArray("http://0123456789abcdef0123456789abcdef@reports.example.invalid/4")
            << "http://reports.example.invalid/api/4/store/"
            << "report_address (CORVANTIS_REPORT_ADDRESS)";
        QTest::newRow("a host that only begins like the loopback")
            << QByteArray("CORVANTIS_BASE_AUTH_URL") << QByteArray("http://127.0.0.1.example.invalid")
            << "http://127.0.0.1.example.invalid/api/v1/auth/login"
            << "base_auth_url (CORVANTIS_BASE_AUTH_URL)";
        QTest::newRow("another scheme, from no setting")
            << QByteArray() << QByteArray() << "ftp://files.example.invalid/x"
            << "deployment.ini";
    }
    void an_address_in_clear_is_refused_naming_its_setting()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, url);
        QFETCH(QString, named);
        if (!variable.isEmpty())
            qputenv(variable.constData(), value);
        // CORVANTIS_BASE_AUTH_URL_DEV gives "true" here; the other names, and the empty one, give
        // "false".
        qputenv("CORVANTIS_IS_DEV", variable.endsWith("_DEV") ? "true" : "false");
        reload_deployment();

        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.basic_user = QStringLiteral("alice");
        request.basic_password = QStringLiteral("secret-password");
        const HttpResponse response = send_request(request);
        QVERIFY(!response.answered);
        QVERIFY2(response.transport_error.contains(QLatin1String("https://")), qPrintable(response.transport_error));
        QVERIFY2(response.transport_error.contains(named), qPrintable(response.transport_error));
        const QString log = read_text_file(get_logger().target());
        // The log must hold the same text as the response, up to the end of the line, so neither
        // can say less than the other.
        QVERIFY(log.contains(QStringLiteral(" ERROR ") + response.transport_error + QLatin1Char('\n')));
        QVERIFY(!log.contains(QLatin1String("secret-password")));
    }

    void plain_http_to_the_loopback_still_reaches_its_peer()
    {
        test::RecordingEndpoint endpoint;
        HttpRequest request;
        request.url = QStringLiteral("http://127.0.0.1:%1/probe").arg(endpoint.port());
        const HttpResponse response = send_request(request);
        QVERIFY2(response.answered, qPrintable(response.transport_error));
        QCOMPARE(response.status, 200L);
        QCOMPARE(endpoint.requests().size(), 1);
    }

private:
    std::unique_ptr<test::TempHome> home_;
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
