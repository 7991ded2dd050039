#include "core/secrets.h"
#include "reports/sentryscrub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace corvantis;

class TestSentryScrub : public QObject {
    Q_OBJECT
private slots:
    void credentials_are_cut_out_of_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing secret")
            << "Repository is not created: 1f2e; stdout: ; stderr: Fatal: wrong password or no key found"
            << "Repository is not created: 1f2e; stdout: ; stderr: Fatal: wrong password or no key found";
        QTest::newRow("password=") << "login failed for ann password=hunter2 retry"
                                   << "login failed for ann password=*** retry";
        QTest::newRow("environment assignment") << "RESTIC_PASSWORD=s3cr3t RESTIC_REPOSITORY=rest:x"
                                                << "RESTIC_PASSWORD=*** RESTIC_REPOSITORY=rest:x";
        QTest::newRow("JSON field") << R"(answer {"restic_password": "p4ss", "id": 7})"
                                    << R"(answer {"restic_password": ***, "id": 7})";
        QTest::newRow("query parameters") << "GET /x?access_token=abc&page=2"
                                          << "GET /x?access_token=***&page=2";
        QTest::newRow("bearer token") << "sent Bearer 1|AbCdEf0123456789 to the service"
                                      << "sent Bearer *** to the service";
        QTest::newRow("authorization header, basic") << "Authorization: Basic YW5uOmh1bnRlcjI= refused"
                                                     << "Authorization: *** refused";
        QTest::newRow("authorization header, bearer") << "authorization=Bearer abc.def.ghi"
                                                      << "authorization=***";
        QTest::newRow("credentials in an address")
            << "rest:https://ann:hunter2@storage.example.test:8000/ann/ is locked"
            << "rest:https://***@storage.example.test:8000/ann/ is locked";
        QTest::newRow("an @ inside the password") << "https://ann:p@ss@host.test/x"
                                                  << "https://***@host.test/x";
        QTest::newRow("user without password stays") << "ssh://ann@host.test/x"
                                                     << "ssh://ann@host.test/x";
    }
    void credentials_are_cut_out_of_texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(scrub_text(text), expected);
    }

    void values_under_secret_keys_are_filtered_at_any_depth()
    {
        const QJsonObject event = QJsonDocument::fromJson(R"({
            "user": {"username": "ann", "Password": "hunter2", "backup_id": "42"},
            "tags": {"auth": "x", "api_key": "y", "s3_key": "z", "computer": "desk"},
            "contexts": {"engine": {"RESTIC_PASSWORD": "a", "RESTIC_REST_PASSWORD": "b", "AWS_ACCESS_KEY_ID": "c",
                                    "AWS_SECRET_ACCESS_KEY": "d", "s3_secret": "e", "passwd": "f",
                                    "authorization": "g", "access_token": "h", "threads": 4,
                                    "list": [{"token": "i"}, "plain"]}},
            "extra": {"secret": {"nested": "j"}}
        })")
                                      .object();
        const QJsonObject scrubbed = scrub_event(event);

        const QJsonObject user = scrubbed.value("user").toObject();
        QCOMPARE(user.value("username").toString(), QStringLiteral("ann"));
        QCOMPARE(user.value("backup_id").toString(), QStringLiteral("42"));
        QCOMPARE(user.value("Password").toString(), SECRET_MASK);
        const QJsonObject tags = scrubbed.value("tags").toObject();
        QCOMPARE(tags.value("computer").toString(), QStringLiteral("desk"));
        for (const char* key : {"auth", "api_key", "s3_key"})
            QCOMPARE(tags.value(key).toString(), SECRET_MASK);
        const QJsonObject engine = scrubbed.value("contexts").toObject().value("engine").toObject();
        for (const char* key : {"RESTIC_PASSWORD", "RESTIC_REST_PASSWORD", "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY",
                                "s3_secret", "passwd", "authorization", "access_token"})
            QCOMPARE(engine.value(key).toString(), SECRET_MASK);
        QCOMPARE(engine.value("threads").toInt(), 4);
        QCOMPARE(engine.value("list").toArray().at(0).toObject().value("token").toString(), SECRET_MASK);
        QCOMPARE(engine.value("list").toArray().at(1).toString(), QStringLiteral("plain"));
        QCOMPARE(scrubbed.value("extra").toObject().value("secret").toString(), SECRET_MASK);
        for (const char* secret : {"hunter2", "\"a\"", "\"e\"", "\"j\""})
            QVERIFY(!QJsonDocument(scrubbed).toJson().contains(secret));
    }
};

QTEST_GUILESS_MAIN(TestSentryScrub)
#include "tst_sentryscrub.moc"
