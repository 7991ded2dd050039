/*
 * Checks how an answer of the service becomes a computer record, and how that record becomes the
 * repository the engine opens. The tests start from one complete answer and change single fields
 * of it, so that each row shows the effect of its own change. read_computer_record() yields either
 * a record or a refusal text, and the tables cover both outcomes. The last test passes the record
 * on to repository_of() and checks address, credentials and password.
 */
#include "engine/repository.h"
#include "service/computerrecord.h"

#include <QJsonArray>
#include <QTest>

using namespace corvantis;

namespace {

// The three secrets are distinctive texts, so finding one inside a refusal can only mean that the
// value was quoted.
const QString PASSWORD = QStringLiteral("Repo-Pass-91c");
const QString S3_KEY = QStringLiteral("AKIAEXAMPLEKEY42");
const QString S3_SECRET = QStringLiteral("s3-Secret/Value+99");

QJsonObject rest_storage()
{
    return {{"type", "backup"}, {"upload_url", "https://store1.example.net"}};
}

// Unlike REST storage, this kind brings its own key and secret. The REST credentials come from the
// "restic_username" and "restic_password" of the answer itself.
QJsonObject object_storage()
{
    return {{"type", "backup_ceph"},
            {"upload_url", "https://s3.example.net"},
            {"s3_key", S3_KEY},
            {"s3_secret", S3_SECRET}};
}

// A whole answer as the service gives it, with fields this client never reads.
QJsonObject answer(const QJsonArray& storage = {rest_storage()})
{
    return {{"id", 1042},
            {"name", "Ann's Laptop"},
            {"uuid", "ann/Ann's Laptop"},
            {"user_id", 77},
            {"restic_username", "ann"},
            {"restic_password", PASSWORD},
            {"storage", storage},
            {"maintenance", false},
            {"last_backed_up_at", "2026-12-01 10:00:00"},
            {"last_backed_up_num_files", 12},
            {"last_backed_up_size", 9000},
            {"client_version", "1.5.1"},
            {"created_at", "2026-11-30T08:00:00.000Z"}};
}

// A JSON object cannot hold an undefined value: this text stands for a field left out.
const QString LEFT_OUT = QStringLiteral("<left out>");

// The answer with `changes` applied.
QJsonObject changed(QJsonObject base, const QJsonObject& changes)
{
    // `base` is a copy, so the caller's answer stays as it was. A key with LEFT_OUT is removed,
    // while a JSON null is inserted as null: {"last_backed_up_at", Null} keeps the field,
    // {"last_backed_up_size", LEFT_OUT} drops it. Keys that the base lacks are added.
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        if (change.value() == LEFT_OUT)
            base.remove(change.key());
        else
            base.insert(change.key(), change.value());
    }
    return base;
}

}  // namespace

class TestComputerRecord : public QObject {
    Q_OBJECT
private slots:
    // Every answer is read to a record or refused with a reason that names the field, and never
    // quotes a value: several of them are secrets.
    void answers_are_read_or_refused_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("refusal");

        // An empty refusal marks a row whose answer must be accepted.
        QTest::newRow("whole, REST storage") << answer() << QString();
        QTest::newRow("whole, object storage") << answer({object_storage()}) << QString();
        // Ids may come as JSON numbers or as decimal text. Text that is no number, such as "ten"
        // further down, is refused.
        QTest::newRow("ids as decimal text") << changed(answer(), {{"id", "1042"}, {"user_id", "77"}}) << QString();
        QTest::newRow("no maintenance state") << changed(answer(), {{"maintenance", LEFT_OUT}}) << QString();
        QTest::newRow("never backed up") << changed(answer(),
                                                    {{"last_backed_up_at", QJsonValue::Null},
                                                     {"last_backed_up_num_files", QJsonValue::Null},
                                                     {"last_backed_up_size", LEFT_OUT}})
                                         << QString();
        // The second entry has an unknown type and no address, which would be refused in first
        // place, as the "unknown storage type" row shows. Behind a valid entry it must do no harm.
        QTest::newRow("only the first storage counts")
            << answer({rest_storage(), QJsonObject{{"type", "tape"}}}) << QString();

        QTest::newRow("no id") << changed(answer(), {{"id", LEFT_OUT}}) << R"(the field "id" is missing)";
        QTest::newRow("id a fraction") << changed(answer(), {{"id", 10.5}})
                                       << R"(the field "id" is not a whole number)";
        QTest::newRow("id a word") << changed(answer(), {{"id", "ten"}}) << R"(the field "id" is not a whole number)";
        // A boolean must not pass as the number 1.
        QTest::newRow("id true") << changed(answer(), {{"id", true}}) << R"(the field "id" is not a whole number)";
        QTest::newRow("name a number") << changed(answer(), {{"name", 7}}) << R"(the field "name" is not text)";
        QTest::newRow("no uuid") << changed(answer(), {{"uuid", LEFT_OUT}}) << R"(the field "uuid" is missing)";
        QTest::newRow("no user id") << changed(answer(), {{"user_id", LEFT_OUT}})
                                    << R"(the field "user_id" is missing)";
        QTest::newRow("no password") << changed(answer(), {{"restic_password", LEFT_OUT}})
                                     << R"(the field "restic_password" is missing)";
        QTest::newRow("password an object") << changed(answer(), {{"restic_password", QJsonObject{{"a", 1}}}})
                                            << R"(the field "restic_password" is not text)";
        // The maintenance state may be missing, but when present it must be a real boolean; the
        // text "no" is not converted.
        QTest::newRow("maintenance a word")
            << changed(answer(), {{"maintenance", "no"}}) << R"(the field "maintenance" is not true or false)";
        QTest::newRow("last backup a number")
            << changed(answer(), {{"last_backed_up_at", 5}}) << R"(the field "last_backed_up_at" is not text)";
        QTest::newRow("no storage") << changed(answer(), {{"storage", LEFT_OUT}})
                                    << R"(the field "storage" is missing)";
        QTest::newRow("storage an object")
            << changed(answer(), {{"storage", rest_storage()}}) << R"(the field "storage" is not a list)";
        // The empty array is passed explicitly, since answer() without an argument would fill in
        // the REST storage. A list whose first entry is not an object gets the same refusal as an
        // empty one.
        QTest::newRow("empty storage list") << answer(QJsonArray()) << R"(the field "storage" lists no storage)";
        QTest::newRow("storage list of words") << answer({"backup"}) << R"(the field "storage" lists no storage)";
        QTest::newRow("unknown storage type")
            << answer({QJsonObject{{"type", "tape"}, {"upload_url", "https://tape.example.net"}}})
            << R"(the storage type "tape" is unknown)";
        // Fields inside the storage entry are named with the prefix "storage.", which tells them
        // apart from fields of the answer itself.
        QTest::newRow("storage without a type")
            << answer({QJsonObject{{"upload_url", "https://x"}}}) << R"(the field "storage.type" is missing)";
        QTest::newRow("storage without an address")
            << answer({QJsonObject{{"type", "backup"}}}) << R"(the field "storage.upload_url" is missing)";
        QTest::newRow("object storage without its secret")
            << answer({changed(object_storage(), {{"s3_secret", LEFT_OUT}})})
            << R"(the field "storage.s3_secret" is missing)";
        QTest::newRow("object storage key a number")
            << answer({changed(object_storage(), {{"s3_key", 12345}})}) << R"(the field "storage.s3_key" is not text)";
    }
    void answers_are_read_or_refused()
    {
        // This local variable hides the helper function answer() for the rest of the test. Its
        // name has to match the column name.
        QFETCH(QJsonObject, answer);
        QFETCH(QString, refusal);
        const RecordReading reading = read_computer_record(answer);
        QCOMPARE(reading.refusal, refusal);
        // Record and refusal exclude each other: there is a record exactly when the refusal is
        // empty.
        QCOMPARE(reading.record.has_value(), refusal.isEmpty());
        for (const QString& secret : {PASSWORD, S3_KEY, S3_SECRET})
            QVERIFY(!reading.refusal.contains(secret));
        // The record keeps the answer unchanged, including fields that are not read and ids given
        // as text: "1042" stays text in `json` although the record's `id` is a number.
        if (reading.record)
            QCOMPARE(reading.record->json, answer);
    }

    void a_record_carries_what_its_answer_says()
    {
        // Uses a text id and a true maintenance state, so that the conversion and a value other
        // than the default answer's false are both seen in the record.
        const RecordReading reading = read_computer_record(changed(answer(), {{"id", "1042"}, {"maintenance", true}}));
        QVERIFY(reading.record);
        const ComputerRecord& record = *reading.record;
        QCOMPARE(record.id, 1042);
        QCOMPARE(record.name, QStringLiteral("Ann's Laptop"));
        QCOMPARE(record.uuid, QStringLiteral("ann/Ann's Laptop"));
        QCOMPARE(record.user_id, 77);
        QCOMPARE(record.restic_username, QStringLiteral("ann"));
        QCOMPARE(record.restic_password, PASSWORD);
        QCOMPARE(record.maintenance, std::optional<bool>(true));
        QCOMPARE(record.last_backed_up_at, QStringLiteral("2026-12-01 10:00:00"));
        QCOMPARE(record.last_backed_up_num_files, 12);
        QCOMPARE(record.last_backed_up_size, 9000);
        // Checked first because std::get throws when the variant holds another kind of storage.
        QVERIFY(std::holds_alternative<RestStorage>(record.storage));
        QCOMPARE(std::get<RestStorage>(record.storage).url, QStringLiteral("https://store1.example.net"));

        // Missing and null fields have to stay recognisable: an unknown maintenance state is
        // nullopt rather than false, a missing backup time is an empty text, and a missing size is
        // 0.
        const std::optional<ComputerRecord> never
            = read_computer_record(changed(answer(),
                                           {{"maintenance", LEFT_OUT},
                                            {"last_backed_up_at", QJsonValue::Null},
                                            {"last_backed_up_size", LEFT_OUT}}))
                  .record;
        QVERIFY(never);
        QCOMPARE(never->maintenance, std::nullopt);
        QCOMPARE(never->last_backed_up_at, QString());
        QCOMPARE(never->last_backed_up_size, 0);
    }

    // Where the engine finds each kind of repository, and what it passes to the storage.
    void the_repository_follows_the_storage_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("credentials");

        // The address is "rest:", the upload address, the uuid and a closing slash. The space and
        // the apostrophe of "ann/Ann's Laptop" stay as they are, without percent encoding.
        QTest::newRow("REST") << answer() << "rest:https://store1.example.net/ann/Ann's Laptop/"
                              << QStringList{"RESTIC_REST_USERNAME=ann", "RESTIC_REST_PASSWORD=" + PASSWORD};
        // Here the path is built from user id and computer id, 77 and 1042 giving "77-1042"; the
        // uuid plays no part.
        QTest::newRow("object storage") << answer({object_storage()}) << "s3:https://s3.example.net/77-1042"
                                        << QStringList{"AWS_ACCESS_KEY_ID=" + S3_KEY,
                                                       "AWS_SECRET_ACCESS_KEY=" + S3_SECRET};
        // The id is beyond 32 bits and JSON holds it as a double. Formatted as a double with Qt's
        // default precision it would read "1.23457e+12" and lead to another address, so all its
        // digits must appear.
        QTest::newRow("large ids in decimal")
            << changed(answer({object_storage()}), {{"id", 1234567890123.0}, {"user_id", "12"}})
            << "s3:https://s3.example.net/12-1234567890123"
            << QStringList{"AWS_ACCESS_KEY_ID=" + S3_KEY, "AWS_SECRET_ACCESS_KEY=" + S3_SECRET};
    }
    void the_repository_follows_the_storage()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, address);
        QFETCH(QStringList, credentials);
        const std::optional<ComputerRecord> record = read_computer_record(answer).record;
        QVERIFY(record);
        const Repository repository = repository_of(*record);
        QCOMPARE(repository.address, address);
        // Joins each pair to "NAME=value" in the order in which the repository lists them. The
        // comparison of the lists depends on that order, so the expected credentials must keep it.
        QStringList given;
        for (const auto& [name, value] : repository.storage_credentials)
            given << name + "=" + value;
        QCOMPARE(given, credentials);
        QCOMPARE(repository.password, PASSWORD);
        // opened_with() gives a repository with the other password in place of the recorded one.
        QCOMPARE(opened_with(repository, RepositoryPassword{"another"}).password, QStringLiteral("another"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestComputerRecord)
#include "tst_computerrecord.moc"
