#include "core/constants.h"
#include "core/deployment.h"
#include "core/paths.h"
#include "recordingendpoint.h"
#include "reports/sentry.h"
#include "reports/sentryclient.h"
#include "reports/sentrytransport.h"
#include "temphome.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>

#include <memory>
#include <stdexcept>

using namespace corvantis;
using test::RecordedRequest;
using test::RecordingEndpoint;

namespace {

const QString PUBLIC_KEY = QStringLiteral("0123456789abcdef0123456789abcdef");
constexpr char EXIT_WHILE_SENDING_OPTION[] = "--exit-while-sending";
// Far above every time-out of a post: reaching it means something hung.
constexpr int HANG_GUARD_MS = 60000;

QString report_address(quint16 port, const QString& key = PUBLIC_KEY, const QString& project = QStringLiteral("7"))
{
    return QStringLiteral("http://%1@127.0.0.1:%2/%3").arg(key).arg(port).arg(project);
}

void start_reports(const QString& address, bool is_dev = false)
{
    qputenv("CORVANTIS_REPORT_ADDRESS", address.toUtf8());
    qputenv("CORVANTIS_IS_DEV", is_dev ? "true" : "false");
    reload_deployment();
    sentry::init();
}

QJsonObject body_of(const RecordedRequest& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// A port on which nothing listens any more.
quint16 closed_port()
{
    const RecordingEndpoint gone;
    return gone.port();
}

QByteArray everything_logged()
{
    QByteArray logged;
    QDirIterator files(LOGS_PATH(), QDir::Files);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            logged += file.readAll();
    }
    return logged;
}

// The child side of the exit test: reports still queued or in flight when main returns.
int exit_while_sending(const QString& address)
{
    qputenv("CORVANTIS_REPORT_ADDRESS", address.toUtf8());
    reload_deployment();
    sentry::init();
    for (int i = 0; i < 20; ++i)
        sentry::capture_message(QStringLiteral("report %1 of a program that is ending").arg(i));
    return 0;
}

}  // namespace

class TestSentry : public QObject {
    Q_OBJECT
private slots:
    void init() { home_ = std::make_unique<test::TempHome>(); }
    void cleanup()
    {
        start_reports(QString());
        qunsetenv("CORVANTIS_REPORT_ADDRESS");
        qunsetenv("CORVANTIS_IS_DEV");
        reload_deployment();
        home_.reset();
    }

    void a_message_arrives_as_a_store_event_data()
    {
        QTest::addColumn<bool>("is_dev");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("sent_level");
        QTest::newRow("production, error") << false << "error"
                                           << "prod"
                                           << "error";
        QTest::newRow("development, default level") << true << ""
                                                    << "dev"
                                                    << "info";
        QTest::newRow("short name of a level") << false << "warn"
                                               << "prod"
                                               << "warning";
    }
    void a_message_arrives_as_a_store_event()
    {
        QFETCH(bool, is_dev);
        QFETCH(QString, level);
        QFETCH(QString, environment);
        QFETCH(QString, sent_level);
        RecordingEndpoint endpoint;
        start_reports(report_address(endpoint.port()), is_dev);
        sentry::set_user({{"username", "ann@example.test"}, {"backup_id", "42"}});
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        if (level.isEmpty())
            sentry::capture_message(QStringLiteral("Computer is not created: ann@example.test/desk"));
        else
            sentry::capture_message(QStringLiteral("Computer is not created: ann@example.test/desk"), level);
        sentry::flush(HANG_GUARD_MS);

        const QList<RecordedRequest> requests = endpoint.requests();
        QCOMPARE(requests.size(), 1);
        const RecordedRequest& request = requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/7/store/"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(
            request.headers.value("x-sentry-auth"),
            ("Sentry sentry_version=7, sentry_client=corvantis/" + VERSION + ", sentry_key=" + PUBLIC_KEY).toUtf8());

        const QJsonObject event = body_of(request);
        QVERIFY(
            QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(event.value("event_id").toString()).hasMatch());
        const QDateTime timestamp = QDateTime::fromString(event.value("timestamp").toString(), Qt::ISODateWithMs);
        QVERIFY(timestamp.isValid());
        QVERIFY(timestamp >= before && timestamp <= QDateTime::currentDateTimeUtc().addSecs(1));
        QCOMPARE(event.value("platform").toString(), QStringLiteral("native"));
        QCOMPARE(event.value("level").toString(), sent_level);
        QCOMPARE(event.value("release").toString(), VERSION);
        QCOMPARE(event.value("environment").toString(), environment);
        QCOMPARE(event.value("user").toObject(), QJsonObject({{"username", "ann@example.test"}, {"backup_id", "42"}}));
        QCOMPARE(event.value("message").toObject().value("formatted").toString(),
                 QStringLiteral("Computer is not created: ann@example.test/desk"));
        QVERIFY(!event.contains("exception"));
        QVERIFY(!event.contains("server_name"));
    }

    void without_personal_data_reports_carry_no_user()
    {
        RecordingEndpoint endpoint;
        SentryOptions options;
        options.dsn = report_address(endpoint.port());
        options.release = VERSION;
        options.environment = QStringLiteral("prod");
        options.send_default_pii = false;
        SentryClient client(options);
        client.set_user({{"username", "ann@example.test"}});
        client.capture_message(QStringLiteral("no user in here"), QStringLiteral("info"));
        client.flush(HANG_GUARD_MS);
        QCOMPARE(endpoint.requests().size(), 1);
        QVERIFY(!body_of(endpoint.requests().first()).contains("user"));
        QVERIFY(!endpoint.requests().first().body.contains("ann@example.test"));
    }

    void an_exception_arrives_with_its_type_and_message()
    {
        RecordingEndpoint endpoint;
        start_reports(report_address(endpoint.port()));
        sentry::set_tag(QStringLiteral("computer"), QStringLiteral("desk"));
        sentry::set_context(QStringLiteral("engine"), {{"threads", 4}});
        sentry::capture_exception(std::runtime_error("Backup thread stopped"));
        sentry::capture_exception(QStringLiteral("ApiError"), QStringLiteral("Computer fetch failed."));
        sentry::flush(HANG_GUARD_MS);

        const QList<RecordedRequest> requests = endpoint.requests();
        QCOMPARE(requests.size(), 2);
        const QList<QPair<QString, QString>> expected
            = {{"std::runtime_error", "Backup thread stopped"}, {"ApiError", "Computer fetch failed."}};
        for (int i = 0; i < 2; ++i) {
            const QJsonObject event = body_of(requests.at(i));
            QCOMPARE(event.value("level").toString(), QStringLiteral("error"));
            QCOMPARE(event.value("release").toString(), VERSION);
            QVERIFY(!event.contains("message"));
            QCOMPARE(event.value("tags").toObject(), QJsonObject({{"computer", "desk"}}));
            QCOMPARE(event.value("contexts").toObject(), QJsonObject({{"engine", QJsonObject({{"threads", 4}})}}));
            const QJsonArray values = event.value("exception").toObject().value("values").toArray();
            QCOMPARE(values.size(), 1);
            QCOMPARE(values.first().toObject().value("type").toString(), expected.at(i).first);
            QCOMPARE(values.first().toObject().value("value").toString(), expected.at(i).second);
        }
    }

    void secrets_never_leave_the_program()
    {
        RecordingEndpoint endpoint;
        start_reports(report_address(endpoint.port()));
        sentry::set_user({{"username", "ann"}, {"password", "user-password-1"}});
        sentry::set_tag(QStringLiteral("auth_token"), QStringLiteral("tag-token-2"));
        sentry::set_context(QStringLiteral("engine"),
                            {{"RESTIC_PASSWORD", "engine-password-3"},
                             {"RESTIC_REST_PASSWORD", "rest-password-4"},
                             {"AWS_ACCESS_KEY_ID", "access-key-5"},
                             {"AWS_SECRET_ACCESS_KEY", "secret-key-6"},
                             {"repository", "rest:https://ann:rest-password-7@storage.example.test/ann/"}});
        sentry::capture_message(
            QStringLiteral("Sign-in failed: password=message-password-8 with Bearer 1|messagetoken9"),
            QStringLiteral("error"));
        sentry::capture_exception(QStringLiteral("ApiError"),
                                  QStringLiteral("answer {\"access_token\": \"exception-token-10\"}"));
        sentry::flush(HANG_GUARD_MS);

        const QList<RecordedRequest> requests = endpoint.requests();
        QCOMPARE(requests.size(), 2);
        const QStringList secrets
            = {"user-password-1", "tag-token-2",     "engine-password-3",  "rest-password-4", "access-key-5",
               "secret-key-6",    "rest-password-7", "message-password-8", "messagetoken9",   "exception-token-10"};
        for (const RecordedRequest& request : requests) {
            for (const QString& secret : secrets)
                QVERIFY2(!request.body.contains(secret.toUtf8()), qPrintable(secret));
        }
        const QJsonObject event = body_of(requests.first());
        QCOMPARE(event.value("user").toObject().value("username").toString(), QStringLiteral("ann"));
        QCOMPARE(event.value("user").toObject().value("password").toString(), QStringLiteral("***"));
        QCOMPARE(event.value("contexts").toObject().value("engine").toObject().value("repository").toString(),
                 QStringLiteral("rest:https://***@storage.example.test/ann/"));
        QCOMPARE(event.value("message").toObject().value("formatted").toString(),
                 QStringLiteral("Sign-in failed: password=*** with Bearer ***"));
    }

    void a_malformed_address_turns_reports_off_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("project");
        QTest::newRow("no key") << ""
                                << "7";
        QTest::newRow("key too short") << PUBLIC_KEY.left(31) << "7";
        QTest::newRow("no project") << PUBLIC_KEY << "";
    }
    void a_malformed_address_turns_reports_off()
    {
        QFETCH(QString, key);
        QFETCH(QString, project);
        RecordingEndpoint endpoint;
        const QString address = report_address(endpoint.port(), key, project)
                                    .replace(QStringLiteral("http://@"), QStringLiteral("http://"));
        start_reports(address);
        sentry::set_user({{"username", "ann"}});
        sentry::capture_message(QStringLiteral("not sent"), QStringLiteral("error"));
        sentry::capture_exception(std::runtime_error("not sent either"));
        sentry::flush(HANG_GUARD_MS);
        QCOMPARE(endpoint.connections(), 0);
        QVERIFY(!everything_logged().contains(address.toUtf8()));
    }

    void with_the_endpoint_down_reports_are_dropped_and_the_queue_drains()
    {
        SentryTransport transport(QStringLiteral("http://127.0.0.1:%1/api/7/store/").arg(closed_port()), PUBLIC_KEY);
        for (int i = 0; i < 5; ++i)
            transport.enqueue(QByteArray("{}"));
        QVERIFY(transport.flush(HANG_GUARD_MS));
        QCOMPARE(transport.pending(), 0);
    }

    void a_hung_endpoint_never_lets_the_queue_grow_past_its_bound()
    {
        RecordingEndpoint hung(RecordingEndpoint::Behaviour::NeverAnswer);
        constexpr int capacity = 10;
        constexpr int offered = 500;
        SentryTransport transport(QStringLiteral("http://127.0.0.1:%1/api/7/store/").arg(hung.port()), PUBLIC_KEY,
                                  capacity);
        transport.enqueue(QByteArray("{\"first\":true}"));
        QVERIFY(hung.wait_for_requests(1, HANG_GUARD_MS));
        for (int i = 1; i < offered; ++i)
            transport.enqueue(QByteArray("{}"));
        QCOMPARE(transport.pending(), capacity + 1);
        QCOMPARE(transport.dropped(), offered - capacity - 1);
        QVERIFY(!transport.flush(0));
        transport.stop();
        QCOMPARE(transport.pending(), 0);
    }

    void captures_return_while_the_endpoint_hangs()
    {
        RecordingEndpoint hung(RecordingEndpoint::Behaviour::NeverAnswer);
        start_reports(report_address(hung.port()));
        for (int i = 0; i < 1000; ++i)
            sentry::capture_message(QStringLiteral("report %1").arg(i), QStringLiteral("error"));
        sentry::flush(10);
        QVERIFY(hung.wait_for_requests(1, HANG_GUARD_MS));
    }

    void captures_from_many_threads_all_arrive()
    {
        RecordingEndpoint endpoint;
        start_reports(report_address(endpoint.port()));
        constexpr int thread_count = 4;
        constexpr int per_thread = 20;
        QSet<QString> expected;
        QList<QThread*> workers;
        for (int t = 0; t < thread_count; ++t) {
            for (int i = 0; i < per_thread; ++i)
                expected.insert(QStringLiteral("thread %1 report %2").arg(t).arg(i));
            workers.append(QThread::create([t] {
                for (int i = 0; i < per_thread; ++i) {
                    sentry::set_tag(QStringLiteral("thread"), QString::number(t));
                    sentry::capture_message(QStringLiteral("thread %1 report %2").arg(t).arg(i),
                                            QStringLiteral("error"));
                }
            }));
        }
        for (QThread* worker : workers)
            worker->start();
        for (QThread* worker : workers) {
            QVERIFY(worker->wait(HANG_GUARD_MS));
            delete worker;
        }
        sentry::flush(HANG_GUARD_MS);

        QSet<QString> received;
        QSet<QString> event_ids;
        for (const RecordedRequest& request : endpoint.requests()) {
            const QJsonObject event = body_of(request);
            received.insert(event.value("message").toObject().value("formatted").toString());
            event_ids.insert(event.value("event_id").toString());
        }
        QCOMPARE(received, expected);
        QCOMPARE(event_ids.size(), thread_count * per_thread);
    }

    void the_program_ends_cleanly_with_reports_in_flight_data()
    {
        QTest::addColumn<bool>("hung");
        QTest::newRow("answering endpoint") << false;
        QTest::newRow("hung endpoint") << true;
    }
    void the_program_ends_cleanly_with_reports_in_flight()
    {
        QFETCH(bool, hung);
        RecordingEndpoint endpoint(hung ? RecordingEndpoint::Behaviour::NeverAnswer
                                        : RecordingEndpoint::Behaviour::Answer);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {EXIT_WHILE_SENDING_OPTION, report_address(endpoint.port())});
        QVERIFY(child.waitForFinished(HANG_GUARD_MS));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

private:
    std::unique_ptr<test::TempHome> home_;
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], EXIT_WHILE_SENDING_OPTION) == 0)
        return exit_while_sending(QString::fromLocal8Bit(argv[2]));
    QCoreApplication application(argc, argv);
    TestSentry suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_sentry.moc"
