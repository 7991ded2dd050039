/*
 * Checks that secrets are replaced by *** before text or request headers reach a log. Qt Test
 * calls the _data function first and then the test of the same name once per row, which gives
 * redact_text() raw bytes and known secrets and compares the whole result. Member order and
 * spacing in the expected text therefore count as much as the masking does.
 */
#include "service/redaction.h"

#include <QTest>

using namespace corvantis;

class TestRedaction : public QObject {
    Q_OBJECT
private slots:
    void secrets_are_masked_in_logged_text_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("known_secrets");
        QTest::addColumn<QString>("logged");

        // The expected members are sorted by name, as QJsonObject keeps them: type comes first in
        // the input's storage entry and last here.
        QTest::newRow("nested record")
            << QByteArray(
                   R"({"backup":{"name":"Desk","restic_password":"pw1","storage":[{"type":"backup_ceph","s3_key":"AK","s3_secret":"SK"}]}})")
            << QStringList()
            << R"({"backup":{"name":"Desk","restic_password":"***","storage":[{"s3_key":"***","s3_secret":"***","type":"backup_ceph"}]}})";
        QTest::newRow("list of records") << QByteArray(R"([{"restic_password":"pw1"},{"restic_password":"pw2"}])")
                                         << QStringList() << R"([{"restic_password":"***"},{"restic_password":"***"}])";
        QTest::newRow("login answer") << QByteArray(R"({"user":{"id":3,"access_token":"tok"}})") << QStringList()
                                      << R"({"user":{"access_token":"***","id":3}})";
        QTest::newRow("member name in another case")
            << QByteArray(R"({"Password":"pw"})") << QStringList() << R"({"Password":"***"})";
        QTest::newRow("a non-text secret value")
            << QByteArray(R"({"s3_key":12345,"name":"Desk"})") << QStringList() << R"({"name":"Desk","s3_key":"***"})";
        // This cannot be parsed as JSON, so order stays as it was; the mask gets a closing quote
        // but the braces stay open.
        QTest::newRow("answer cut off inside a secret")
            << QByteArray("{\"backup\":{\"name\":\"Desk\",\"restic_password\":\"pw-long-sec") << QStringList()
            << R"({"backup":{"name":"Desk","restic_password":"***")";
        QTest::newRow("answer cut off after an escape")
            << QByteArray("{\"restic_password\":\"ab\\") << QStringList() << R"({"restic_password":"***")";
        QTest::newRow("text that is no JSON")
            << QByteArray(R"(<html>"s3_secret" : "SK", "uuid":"alice/Desk"</html>)") << QStringList()
            << R"(<html>"s3_secret" : "***", "uuid":"alice/Desk"</html>)";
        QTest::newRow("secret echoed under another name")
            << QByteArray(R"({"message":"pw1 is wrong"})") << QStringList{"pw1"} << R"({"message":"*** is wrong"})";
        // The secret a"b\c appears in the raw bytes as a\"b\\c, so a plain search for it would
        // miss.
        QTest::newRow("secret that JSON escapes")
            << QByteArray("{\"message\":\"wrong: a\\\"b\\\\c\"}") << QStringList{QStringLiteral("a\"b\\c")}
            << R"({"message":"wrong: ***"})";
        // The | has to be taken literally: as a regular expression, 7|abc would give two masks
        // around it.
        QTest::newRow("token in plain text")
            << QByteArray("Bearer 7|abc rejected") << QStringList{"7|abc"} << "Bearer *** rejected";
        // A list under a secret's name stays readable; only the known value inside it is masked.
        QTest::newRow("validation message under a secret's name")
            << QByteArray(R"({"errors":{"restic_password":["The restic password is wrong: pw1"]}})")
            << QStringList{"pw1"} << R"({"errors":{"restic_password":["The restic password is wrong: ***"]}})";
        QTest::newRow("empty known secret changes nothing")
            << QByteArray(R"({"name":"Desk"})") << QStringList{QString()} << R"({"name":"Desk"})";
    }
    void secrets_are_masked_in_logged_text()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, known_secrets);
        QFETCH(QString, logged);
        QCOMPARE(redact_text(text, known_secrets), logged);
    }

    void headers_keep_the_scheme_but_not_the_credentials()
    {
        const QList<QPair<QByteArray, QByteArray>> headers{
            {"Accept", "application/json"}, {"Authorization", "Bearer 7|secret"}, {"Content-Type", "application/json"}};
        QCOMPARE(redact_headers(headers),
                 QStringLiteral("Accept: application/json, Authorization: Bearer ***, Content-Type: application/json"));
    }
};

QTEST_GUILESS_MAIN(TestRedaction)
#include "tst_redaction.moc"
