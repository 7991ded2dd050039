/*
 * Drives each client call of the service API once against a local recording endpoint and compares
 * the one request that arrives with a table row. Each row carries the name of a call, which run()
 * turns into a real call with fixed arguments, and the method, path, headers and body expected for
 * it. The set-up puts the tokens and the computer id in the environment and the configuration once
 * for all rows. The address of the service is set anew for each row, because each row has its own
 * endpoint.
 */
#include "core/config.h"
#include "core/constants.h"
#include "core/deployment.h"
#include "core/paths.h"
#include "recordingendpoint.h"
#include "service/api.h"
#include "service/hostname.h"
#include "temphome.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace corvantis;

namespace {

// Differs from ACCESS_TOKEN so that a row shows which of the two tokens a call sent.
const QString BUILT_IN_TOKEN = QStringLiteral("7|AbCdEfGhIjKlMnOpQrStUvWxYz0123456789AbCdEfGhIjKl");
const QString ACCESS_TOKEN = QStringLiteral("access-token-of-alice");

// Builds the expected Basic header: name and password are joined by a colon, taken as UTF-8 and
// encoded in base64. For "Alice" and "pw" the text "Alice:pw" gives "Basic QWxpY2U6cHc=".
QString basic(const QString& username, const QString& password)
{
    return QStringLiteral("Basic ") + QString::fromLatin1((username + QLatin1Char(':') + password).toUtf8().toBase64());
}

// Results are dropped because only the request matters here. The names must match the "call"
// column exactly: an unknown name makes no call, and its row then fails waiting for a request.
void run(const QString& call)
{
    if (call == QLatin1String("login"))
        (void)login(QStringLiteral("Alice"), QStringLiteral("pw"));
    else if (call == QLatin1String("create"))
        (void)create_new_computer(QStringLiteral("Alice"), QStringLiteral("pw"), QStringLiteral("Desk"),
                                  QStringLiteral("Linux"));
    else if (call == QLatin1String("update"))
        (void)update_computer(42, {{QStringLiteral("name"), QStringLiteral("Den")}});
    else if (call == QLatin1String("get_computer"))
        (void)get_computer(42);
    else if (call == QLatin1String("get_computers"))
        (void)get_computers();
    else if (call == QLatin1String("get_space_usage"))
        (void)get_space_usage();
    else if (call == QLatin1String("run_maintenance"))
        (void)run_maintenance();
    else if (call == QLatin1String("inherit_computer"))
        (void)inherit_computer(QStringLiteral("Alice"), QStringLiteral("pw"), 42, 43);
    else if (call == QLatin1String("change_password begin"))
        (void)change_password(QStringLiteral("Alice"), QStringLiteral("pw"), QStringLiteral("new-pw"));
    else if (call == QLatin1String("change_password complete"))
        (void)change_password(QStringLiteral("Alice"), QStringLiteral("new-pw"), QString(), true);
}

}  // namespace

// What each call puts on the wire, seen by a plain recording peer: the local service accepts
// requests more loosely than the client must send them.
class TestApiWire : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> home_;

private slots:
    void initTestCase()
    {
        // Comes before the first use of LOGS_PATH() and config(), and is held in a member so that
        // the home outlasts all rows.
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(QDir().mkpath(LOGS_PATH()));
        qputenv("CORVANTIS_BASE_AUTH_TOKEN", BUILT_IN_TOKEN.toUtf8());
        qputenv("CORVANTIS_IS_DEV", "false");
        qputenv("CORVANTIS_CA_FILE", "");
        config().set(key::AUTH_TOKEN, ACCESS_TOKEN);
        // run_maintenance() takes no argument, so the 42 that its row expects at the end of the
        // path comes from here.
        config().set(key::COMPUTER_ID, QStringLiteral("42"));
    }
    void cleanupTestCase() { home_.reset(); }

    void each_call_sends_its_request_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        // Empty: the header is not sent.
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<QByteArray>("content_type");
        QTest::addColumn<QString>("authorization");
        // Empty: no body.
        QTest::addColumn<QJsonObject>("body");

        const QByteArray json = "application/json";
        const QString bearer = QStringLiteral("Bearer ") + ACCESS_TOKEN;
        // Login is expected to carry the built-in token even though an access token is already
        // configured. The user name goes out as typed, "Alice", and the host name is asked for at
        // run time so that the row holds on any machine.
        QTest::newRow("login") << "login" << QByteArray("POST") << QByteArray("/api/v1/auth/login") << json << json
                               << QStringLiteral("Bearer ") + BUILT_IN_TOKEN
                               << QJsonObject{{"username", "Alice"},
                                              {"password", "pw"},
                                              {"token_name", QStringLiteral("restic_") + machine_host_name()}};
        // The name is given as "Alice" but expected in lower case in both "restic_username" and
        // "uuid", while the computer name "Desk" keeps its capital.
        QTest::newRow("create") << "create" << QByteArray("POST") << QByteArray("/api/v1/backups/create") << json
                                << json << bearer
                                << QJsonObject{{"name", "Desk"},
                                               {"uuid", "alice/Desk"},
                                               {"operating_system", "Linux"},
                                               {"client_version", VERSION},
                                               {"restic_username", "alice"},
                                               {"restic_password", "pw"}};
        QTest::newRow("update") << "update" << QByteArray("PUT") << QByteArray("/api/v1/backups/update/42") << json
                                << json << bearer << QJsonObject{{"name", "Den"}};
        QTest::newRow("get_computer") << "get_computer" << QByteArray("GET") << QByteArray("/api/v1/backups/42") << json
                                      << QByteArray() << bearer << QJsonObject();
        QTest::newRow("get_computers") << "get_computers" << QByteArray("GET") << QByteArray("/api/v1/backups/get_my")
                                       << json << QByteArray() << bearer << QJsonObject();
        QTest::newRow("get_space_usage") << "get_space_usage" << QByteArray("GET")
                                         << QByteArray("/api/v1/user/space-usage") << json << QByteArray() << bearer
                                         << QJsonObject();
        QTest::newRow("run_maintenance") << "run_maintenance" << QByteArray("POST")
                                         << QByteArray("/api/v1/backups/maintenance/42") << json << QByteArray()
                                         << bearer << QJsonObject();
        // The two ids stand in the path in argument order, 42 then 43. The user is identified by
        // name and password, not by a token.
        QTest::newRow("inherit_computer")
            << "inherit_computer" << QByteArray("POST") << QByteArray("/api/v1/inherit/42/43") << QByteArray()
            << QByteArray() << basic("Alice", "pw") << QJsonObject();
        QTest::newRow("change_password begin")
            << "change_password begin" << QByteArray("POST") << QByteArray("/api/v1/auth/change-password") << json
            << json << basic("Alice", "pw") << QJsonObject{{"new_password", "new-pw"}, {"complete", false}};
        // The null QString that run() passes as new password must appear as an empty text in the
        // body, not as a JSON null or a missing field. The Basic header already uses the new
        // password.
        QTest::newRow("change_password complete")
            << "change_password complete" << QByteArray("POST") << QByteArray("/api/v1/auth/change-password") << json
            << json << basic("Alice", "new-pw") << QJsonObject{{"new_password", ""}, {"complete", true}};
    }
    void each_call_sends_its_request()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, accept);
        QFETCH(QByteArray, content_type);
        QFETCH(QString, authorization);
        QFETCH(QJsonObject, body);

        test::RecordingEndpoint endpoint;
        // The port is known only once the endpoint exists, so the address is set here and reloaded
        // before the call. Without the reload the call could still use the address of an earlier
        // row.
        qputenv("CORVANTIS_BASE_AUTH_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(endpoint.port()));
        reload_deployment();
        run(call);
        // Waits up to five seconds for the request. The exact count after it catches a call that
        // has sent more than one by then, and makes first() valid.
        QVERIFY(endpoint.wait_for_requests(1, 5000));
        QCOMPARE(endpoint.requests().size(), 1);
        const test::RecordedRequest request = endpoint.requests().first();

        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        QCOMPARE(request.headers.value("accept"), accept);
        QCOMPARE(request.headers.value("content-type"), content_type);
        QCOMPARE(QString::fromUtf8(request.headers.value("authorization")), authorization);
        // An empty expectation is checked on the raw bytes, so even a body of "{}" would fail.
        // Other bodies are compared as parsed objects, so key order and spacing do not matter.
        if (body.isEmpty())
            QCOMPARE(request.body, QByteArray());
        else
            QCOMPARE(QJsonDocument::fromJson(request.body).object(), body);
    }
};

QTEST_GUILESS_MAIN(TestApiWire)
#include "tst_apiwire.moc"
