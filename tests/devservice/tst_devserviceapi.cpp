/*
 * Drives a locally started service over HTTP and checks what a backup client gets back: status
 * codes, JSON fields and the files behind the records. initTestCase starts one service and logs in
 * two accounts, and the slots after it share that service and those tokens, so records made by one
 * slot are still there for the next. The slots avoid clashes by giving their computers different
 * names. Qt Test runs slots in the order they are declared and feeds a slot from the _data slot of
 * the same name. Slots that plant faults clear them before checking anything, since a leftover
 * fault would spoil later calls.
 */
#include "devservicefixture.h"
#include "net/httpclient.h"
#include "servicecalls.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace corvantis::test;

namespace {

// The path for reading one record. toInteger gives 0 when there is no id, so an empty record from
// a failed create leads to /backups/0 and shows up as a wrong status in the caller.
QString path_of(const QJsonObject& record)
{
    return QStringLiteral("/backups/%1").arg(record.value(QStringLiteral("id")).toInteger());
}

}  // namespace

class DevServiceApiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void login_data();
    void login();
    void calls_need_a_valid_access_token_data();
    void calls_need_a_valid_access_token();
    void create_gives_the_record_and_refuses_a_taken_uuid();
    void create_refuses_storage_names_of_other_accounts_data();
    void create_refuses_storage_names_of_other_accounts();
    void records_of_other_accounts_are_not_found();
    void update_changes_the_given_fields_only();
    void space_usage_counts_the_account_folder_and_quota();
    void maintenance_call_sets_the_flag_and_admin_clears_it();
    void maintenance_flag_lapses();
    void admin_routes_need_the_built_in_token();
    void faults_data();
    void faults();
    void a_fault_after_the_first_requests_hits_the_next();
    void inherit_copies_history_and_totals();
    void inherit_refuses_data();
    void inherit_refuses();
    void dropped_computer_is_not_found();
    void restart_keeps_accounts_and_records();

private:
    // The tests rely on index 0 being alice and index 1 being Bob.Builder, because they also write
    // those names out in storage paths and request bodies. Changing the order of the accounts
    // breaks them.
    DevServiceAccount alice() const { return service_.accounts().at(0); }
    DevServiceAccount bob() const { return service_.accounts().at(1); }

    // Shared by the slots except maintenance_flag_lapses, which starts its own. Its storage folder
    // fills up over the run, which matters to the slot that checks exact sizes.
    DevService service_;
    // Access tokens from the login call, not the built-in token from service_.auth_token(). They
    // are taken once and must stay valid to the last slot, across a restart of the service.
    QString alice_token_;
    QString bob_token_;
};

void DevServiceApiTest::initTestCase()
{
    // When a check in initTestCase fails, Qt Test skips the test functions, so a service that does
    // not start is reported once, with its own error text.
    QVERIFY2(service_.start(), qPrintable(service_.error()));
    service_.apply_to_environment();
    // The qualified name is needed: inside the class, plain login finds the test slot of that
    // name, which hides the free helper.
    alice_token_ = corvantis::test::login(service_, alice().username, alice().password);
    bob_token_ = corvantis::test::login(service_, bob().username, bob().password);
    QVERIFY(!alice_token_.isEmpty());
    QVERIFY(!bob_token_.isEmpty());
}

// The account column holds the name as the service stores it. ALICE must log in and come back as
// alice, and bob.builder must come back as Bob.Builder; the comparison is case-sensitive, so
// echoing the typed name would fail.
void DevServiceApiTest::login_data()
{
    QTest::addColumn<bool>("right_token");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("account");

    QTest::newRow("ok") << true << "alice"
                        << "alice-password" << 200 << "alice";
    QTest::newRow("user name in other case") << true << "ALICE"
                                             << "alice-password" << 200 << "alice";
    QTest::newRow("capitals typed in lower case") << true << "bob.builder"
                                                  << "bob.builder-password" << 200 << "Bob.Builder";
    // User name and password are right here, so the 401 can come from the built-in token alone.
    QTest::newRow("wrong built-in token") << false << "alice"
                                          << "alice-password" << 401 << "";
    // The password is a real one of another account, so a service that looked for the password
    // without tying it to the user name would fail this row.
    QTest::newRow("wrong password") << true << "alice"
                                    << "bob.builder-password" << 401 << "";
    QTest::newRow("unknown user") << true << "carol"
                                  << "alice-password" << 401 << "";
    QTest::newRow("empty password") << true << "alice"
                                    << "" << 401 << "";
}

void DevServiceApiTest::login()
{
    QFETCH(bool, right_token);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, account);

    // One added character makes a token that is sure to differ from the real one while the rest of
    // the request stays the same.
    const QString token = right_token ? service_.auth_token() : service_.auth_token() + QLatin1Char('x');
    const ServiceAnswer answer = call_with_bearer(service_, "POST", QStringLiteral("/auth/login"), token,
                                                  {{QStringLiteral("username"), username},
                                                   {QStringLiteral("password"), password},
                                                   {QStringLiteral("token_name"), QStringLiteral("restic_testhost")}});
    QCOMPARE(answer.status, status);
    // Refused logins are judged by their status alone; the checks below need the user object of a
    // successful answer.
    if (status != 200)
        return;
    const QJsonObject user = answer.json().value(QStringLiteral("user")).toObject();
    QCOMPARE(user.value(QStringLiteral("username")).toString(), account);
    const QString access_token = user.value(QStringLiteral("access_token")).toString();
    QVERIFY(!access_token.isEmpty());
    // A token that is merely present proves little, so it is used for one call that needs a login.
    QCOMPARE(call_with_bearer(service_, "GET", QStringLiteral("/backups/get_my"), access_token).status, 200L);
}

// Six calls with two bad tokens make twelve rows. Some paths name record 1, whether or not such a
// record exists: the expected answer is 401 and not 404, so the token has to be judged before the
// record is looked up.
void DevServiceApiTest::calls_need_a_valid_access_token_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("token");

    const QList<QPair<QByteArray, QString>> calls{{"GET", "/backups/get_my"},   {"GET", "/backups/1"},
                                                  {"GET", "/user/space-usage"}, {"POST", "/backups/create"},
                                                  {"PUT", "/backups/update/1"}, {"POST", "/backups/maintenance/1"}};
    for (const auto& [method, path] : calls) {
        // addRow formats like printf and needs plain C strings, hence constData and qPrintable.
        // Method, path and token kind together keep the row names distinct.
        QTest::addRow("%s %s, no token", method.constData(), qPrintable(path)) << method << path << "";
        QTest::addRow("%s %s, wrong token", method.constData(), qPrintable(path)) << method << path << "not-a-token";
    }
}

void DevServiceApiTest::calls_need_a_valid_access_token()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, token);
    // No request body is sent, not even for create, so the token must also be refused before the
    // body is checked.
    QCOMPARE(call_with_bearer(service_, method, path, token).status, 401L);
    // The built-in token opens the login call only.
    QCOMPARE(call_with_bearer(service_, method, path, service_.auth_token()).status, 401L);
}

// Creates a record for an account whose name has capitals, checks the fields of the answer, then
// sends the same body again to run into the taken uuid.
void DevServiceApiTest::create_gives_the_record_and_refuses_a_taken_uuid()
{
    // The uuid is the account's storage folder, a slash and the computer name. For Bob.Builder the
    // folder and the storage user are written in lower case, so bob.builder/Desk-PC is accepted
    // where Bob.Builder/Desk is refused in the next slot.
    const QJsonObject body{{QStringLiteral("name"), QStringLiteral("Desk-PC")},
                           {QStringLiteral("uuid"), QStringLiteral("bob.builder/Desk-PC")},
                           {QStringLiteral("operating_system"), QStringLiteral("Linux")},
                           {QStringLiteral("client_version"), QStringLiteral("1.5.1")},
                           {QStringLiteral("restic_username"), QStringLiteral("bob.builder")},
                           {QStringLiteral("restic_password"), bob().password}};
    const ServiceAnswer created
        = call_with_bearer(service_, "POST", QStringLiteral("/backups/create"), bob_token_, body);
    QCOMPARE(created.status, 201L);
    const QJsonObject record = created.json().value(QStringLiteral("backup")).toObject();
    QVERIFY(record.value(QStringLiteral("id")).toInteger() > 0);
    QCOMPARE(record.value(QStringLiteral("name")).toString(), QStringLiteral("Desk-PC"));
    QCOMPARE(record.value(QStringLiteral("uuid")).toString(), QStringLiteral("bob.builder/Desk-PC"));
    QCOMPARE(record.value(QStringLiteral("restic_username")).toString(), QStringLiteral("bob.builder"));
    QCOMPARE(record.value(QStringLiteral("restic_password")).toString(), bob().password);
    // The default of true makes a missing field fail; with the usual default of false, an absent
    // flag would pass as a cleared one.
    QCOMPARE(record.value(QStringLiteral("maintenance")).toBool(true), false);
    // isNull is false for a missing key, so the field has to be present and hold a JSON null for a
    // computer that has not been backed up.
    QVERIFY(record.value(QStringLiteral("last_backed_up_at")).isNull());
    // The default of -1 tells a stored 0 from a field that is missing or not a number.
    QCOMPARE(record.value(QStringLiteral("last_backed_up_num_files")).toInteger(-1), 0);
    // at(0) on an empty array gives an undefined value, which turns into an empty object here, so
    // a record without storage fails in the next check and does not crash.
    const QJsonObject storage = record.value(QStringLiteral("storage")).toArray().at(0).toObject();
    QCOMPARE(storage.value(QStringLiteral("type")).toString(), QStringLiteral("backup"));
    // The port is left out of the comparison, as it is not fixed by this test.
    QVERIFY(storage.value(QStringLiteral("upload_url")).toString().startsWith(QStringLiteral("http://127.0.0.1:")));

    // The clash has to be reported twice in one answer: as text in the body and as the first entry
    // of the list under errors.uuid, which is where a client can tie it to a field.
    const ServiceAnswer clash = call_with_bearer(service_, "POST", QStringLiteral("/backups/create"), bob_token_, body);
    QCOMPARE(clash.status, 400L);
    QVERIFY(clash.body.contains("The uuid has already been taken."));
    QCOMPARE(clash.json()
                 .value(QStringLiteral("errors"))
                 .toObject()
                 .value(QStringLiteral("uuid"))
                 .toArray()
                 .at(0)
                 .toString(),
             QStringLiteral("The uuid has already been taken."));
}

// Each row breaks one rule for the account Bob.Builder, whose storage folder and storage user are
// both bob.builder. The field column names the entry that must appear under errors.
void DevServiceApiTest::create_refuses_storage_names_of_other_accounts_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("restic_username");
    QTest::addColumn<QString>("field");

    QTest::newRow("another account's folder") << "alice/Desk"
                                              << "bob.builder"
                                              << "uuid";
    QTest::newRow("user name with its capitals") << "Bob.Builder/Desk"
                                                 << "bob.builder"
                                                 << "uuid";
    // The uuid starts with the right folder and leaves it through the two dots, so comparing the
    // beginning of the uuid is not enough to pass this row.
    QTest::newRow("leaves the folder") << "bob.builder/../alice/Desk"
                                       << "bob.builder"
                                       << "uuid";
    // The uuid is right here and the storage user alone has the wrong case, so the error must move
    // to restic_username.
    QTest::newRow("storage user of its own case") << "bob.builder/Desk"
                                                  << "Bob.Builder"
                                                  << "restic_username";
}

void DevServiceApiTest::create_refuses_storage_names_of_other_accounts()
{
    QFETCH(QString, uuid);
    QFETCH(QString, restic_username);
    QFETCH(QString, field);
    const ServiceAnswer answer = call_with_bearer(service_, "POST", QStringLiteral("/backups/create"), bob_token_,
                                                  {{QStringLiteral("name"), QStringLiteral("Desk")},
                                                   {QStringLiteral("uuid"), uuid},
                                                   {QStringLiteral("restic_username"), restic_username},
                                                   {QStringLiteral("restic_password"), bob().password}});
    QCOMPARE(answer.status, 400L);
    // Status 400 could come from any bad field, so the test also asks that the error is filed
    // under the expected one. The wording of the message is left open.
    QVERIFY(answer.json().value(QStringLiteral("errors")).toObject().contains(field));
}

// A record of another account answers 404, just like an id that has no record, so the status does
// not tell an account whether a foreign id is in use.
void DevServiceApiTest::records_of_other_accounts_are_not_found()
{
    const QJsonObject record = create_computer(service_, alice_token_, alice(), QStringLiteral("Private-PC"));
    QVERIFY(!record.isEmpty());
    const QString path = path_of(record);
    // The owner's read comes first: it shows that the path is good, so the 404 for the other
    // account comes from ownership and not from a wrong id.
    QCOMPARE(call_with_bearer(service_, "GET", path, alice_token_).status, 200L);
    QCOMPARE(call_with_bearer(service_, "GET", path, bob_token_).status, 404L);
    QCOMPARE(call_with_bearer(service_, "PUT",
                              QStringLiteral("/backups/update/%1").arg(record.value(QStringLiteral("id")).toInteger()),
                              bob_token_, {{QStringLiteral("name"), QStringLiteral("Taken")}})
                 .status,
             404L);
    QCOMPARE(call_with_bearer(service_, "GET", QStringLiteral("/backups/999999"), alice_token_).status, 404L);

    const QJsonArray bobs = call_with_bearer(service_, "GET", QStringLiteral("/backups/get_my"), bob_token_)
                                .json()
                                .value(QStringLiteral("backups"))
                                .toArray();
    // In a full run the list holds at least the Desk-PC record made by an earlier slot, so there
    // is something to compare.
    for (const QJsonValue& listed : bobs)
        QVERIFY(listed.toObject().value(QStringLiteral("id")) != record.value(QStringLiteral("id")));
}

// Sends three backup totals together with a restic_password. The totals must be stored, the
// password must be left out without failing the request, and the name, which is not sent, must
// stay as it was.
void DevServiceApiTest::update_changes_the_given_fields_only()
{
    const QJsonObject record = create_computer(service_, alice_token_, alice(), QStringLiteral("Laptop"));
    const qint64 id = record.value(QStringLiteral("id")).toInteger();
    const ServiceAnswer updated
        = call_with_bearer(service_, "PUT", QStringLiteral("/backups/update/%1").arg(id), alice_token_,
                           {{QStringLiteral("last_backed_up_at"), QStringLiteral("2024-05-06 07:08:09")},
                            {QStringLiteral("last_backed_up_num_files"), 12},
                            {QStringLiteral("last_backed_up_size"), 3456},
                            {QStringLiteral("restic_password"), QStringLiteral("sneaked-in")}});
    QCOMPARE(updated.status, 200L);

    // Read back with a separate GET, so that the checks see what was stored and not an echo in the
    // answer to the PUT.
    const QJsonObject stored = call_with_bearer(service_, "GET", path_of(record), alice_token_)
                                   .json()
                                   .value(QStringLiteral("backup"))
                                   .toObject();
    QCOMPARE(stored.value(QStringLiteral("last_backed_up_at")).toString(), QStringLiteral("2024-05-06 07:08:09"));
    QCOMPARE(stored.value(QStringLiteral("last_backed_up_num_files")).toInteger(), 12);
    QCOMPARE(stored.value(QStringLiteral("last_backed_up_size")).toInteger(), 3456);
    QCOMPARE(stored.value(QStringLiteral("name")).toString(), QStringLiteral("Laptop"));
    // The request with the other password was answered with 200, so the field is ignored and not
    // refused.
    QCOMPARE(stored.value(QStringLiteral("restic_password")).toString(), alice().password);

    // The field may be updated, but text in place of a number is refused with 400. The stored size
    // is not read again afterwards.
    QCOMPARE(call_with_bearer(service_, "PUT", QStringLiteral("/backups/update/%1").arg(id), alice_token_,
                              {{QStringLiteral("last_backed_up_size"), QStringLiteral("lots")}})
                 .status,
             400L);
}

// Writes plain files straight into the storage folder, without the engine: 1000 bytes for bob and
// 500 for alice. bob's usage must be 1000 and not 1500, so the other account's folder is left out.
void DevServiceApiTest::space_usage_counts_the_account_folder_and_quota()
{
    // The used size is compared exactly, so no earlier slot may put files below bob.builder. A new
    // test that stores data for bob belongs after this one, or has to remove its files.
    QVERIFY(write_file(service_.storage_dir() + QStringLiteral("/bob.builder/Desk-PC/data/00/pack"),
                       QByteArray(1000, 'x')));
    QVERIFY(write_file(service_.storage_dir() + QStringLiteral("/alice/Laptop/data/00/pack"), QByteArray(500, 'x')));
    // The quota is set under the name in capitals, and still has to reach the account stored as
    // Bob.Builder.
    QVERIFY(service_.set_quota(QStringLiteral("BOB.BUILDER"), 1500));

    const QJsonObject usage = call_with_bearer(service_, "GET", QStringLiteral("/user/space-usage"), bob_token_).json();
    // With a quota of 1500 and 1000 bytes used, the answer is 1500: available is the whole quota,
    // not the 500 bytes that are left.
    QCOMPARE(usage.value(QStringLiteral("available")).toInteger(), 1500);
    QCOMPARE(usage.value(QStringLiteral("used")).toInteger(), 1000);
}

// Follows the flag through three ways of seeing it: the answer to the maintenance call, a later
// GET by the account, and the raw record read through the fixture.
void DevServiceApiTest::maintenance_call_sets_the_flag_and_admin_clears_it()
{
    const QJsonObject record = create_computer(service_, alice_token_, alice(), QStringLiteral("Server"));
    const qint64 id = record.value(QStringLiteral("id")).toInteger();
    const ServiceAnswer started
        = call_with_bearer(service_, "POST", QStringLiteral("/backups/maintenance/%1").arg(id), alice_token_);
    QCOMPARE(started.status, 200L);
    QVERIFY(started.json().value(QStringLiteral("backup")).toObject().value(QStringLiteral("maintenance")).toBool());
    // A second look through GET, to show that the flag was stored and not just set in the answer
    // above.
    QVERIFY(call_with_bearer(service_, "GET", path_of(record), alice_token_)
                .json()
                .value(QStringLiteral("backup"))
                .toObject()
                .value(QStringLiteral("maintenance"))
                .toBool());

    QVERIFY(service_.set_maintenance(id, false));
    // The default of true turns a failed read or a missing field into a failure; otherwise either
    // would look like a cleared flag.
    QVERIFY(!call_with_bearer(service_, "GET", path_of(record), alice_token_)
                 .json()
                 .value(QStringLiteral("backup"))
                 .toObject()
                 .value(QStringLiteral("maintenance"))
                 .toBool(true));
    QVERIFY(service_.set_maintenance(id, true));
    const std::optional<QJsonObject> raw = service_.raw_record(id);
    // raw_record returns an empty optional when there is no such record, so this check must come
    // before the dereference below.
    QVERIFY(raw);
    QVERIFY(raw->value(QStringLiteral("maintenance")).toBool());
}

// Sets the flag on a service of its own and waits for it to go away without anyone clearing it.
// The separate instance keeps its constructor arguments away from the shared service, where a flag
// that lapsed early could upset the slot above.
void DevServiceApiTest::maintenance_flag_lapses()
{
    DevService service(DevService::default_accounts(), 1);
    QVERIFY2(service.start(), qPrintable(service.error()));
    const DevServiceAccount account = service.accounts().at(0);
    // The tokens held by the class come from the shared service, so this instance needs its own
    // login and its own record.
    const QString token = corvantis::test::login(service, account.username, account.password);
    const QJsonObject record = create_computer(service, token, account, QStringLiteral("Briefly"));
    // Sends a new GET at every call, so that the wait at the end sees the current state of the
    // flag and not a remembered one.
    const auto under_maintenance = [&] {
        return call_with_bearer(service, "GET", path_of(record), token)
            .json()
            .value(QStringLiteral("backup"))
            .toObject()
            .value(QStringLiteral("maintenance"))
            .toBool();
    };
    const ServiceAnswer started = call_with_bearer(
        service, "POST", QStringLiteral("/backups/maintenance/%1").arg(record.value(QStringLiteral("id")).toInteger()),
        token);
    QCOMPARE(started.status, 200L);
    // The flag must be seen as set first; without this, a flag that was never raised would pass as
    // one that lapsed.
    QVERIFY(started.json().value(QStringLiteral("backup")).toObject().value(QStringLiteral("maintenance")).toBool());
    // The macro evaluates its condition again and again until it holds or 10000 ms have passed, so
    // the test ends soon after the flag is gone and the limit costs time only on failure.
    QTRY_VERIFY_WITH_TIMEOUT(!under_maintenance(), 10000);
}

// Calls an admin route twice with the same request object: first without an Authorization header,
// then with alice's access token. That token is valid for account calls, yet both must end in 401.
void DevServiceApiTest::admin_routes_need_the_built_in_token()
{
    corvantis::HttpRequest request;
    request.method = "DELETE";
    // The request is put together by hand because the first call must carry no Authorization
    // header at all.
    request.url = service_.base_url() + QStringLiteral("/_admin/faults");
    QCOMPARE(corvantis::send_request(request).status, 401L);
    request.headers.append(QPair<QByteArray, QByteArray>("Authorization", "Bearer " + alice_token_.toUtf8()));
    QCOMPARE(corvantis::send_request(request).status, 401L);
}

// The first three columns describe the fault to plant, the last two what the first GET after it
// looks like.
void DevServiceApiTest::faults_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    // Values streamed into a row must have the column's own type, hence 503L here against the
    // plain 503 of the status column.
    QTest::addColumn<long>("first_status");
    QTest::addColumn<bool>("first_is_json");

    QTest::newRow("forced status") << QByteArray("GET") << 503 << "" << 503L << true;
    // An empty method matches the GET sent by the test, and status 0 leaves the real status in
    // place: the answer is still 200, but its body no longer parses.
    QTest::newRow("malformed body") << QByteArray() << 0 << "malformed" << 200L << false;
    QTest::newRow("truncated body") << QByteArray("GET") << 0 << "truncated" << 200L << false;
    // The fault waits for a POST, so the GET must get through unchanged with 200 and valid JSON.
    QTest::newRow("other method untouched") << QByteArray("POST") << 500 << "" << 200L << true;
}

// Makes the same GET three times: before the fault as a reference, then twice with the fault
// planted. The first of the two shows the fault, the second must equal the reference again.
void DevServiceApiTest::faults()
{
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(long, first_status);
    QFETCH(bool, first_is_json);

    const ServiceAnswer real = call_with_bearer(service_, "GET", QStringLiteral("/backups/get_my"), alice_token_);
    // The path is a regular expression over the full path, with the /api/v1 prefix that the calls
    // below leave out; \w+ matches the my of get_my. The final 1 limits the fault to one request,
    // which is why the second GET is untouched.
    QVERIFY(service_.fault({method, QStringLiteral("/api/v1/backups/get_\\w+"), status, 0, body, 1}));
    const ServiceAnswer first = call_with_bearer(service_, "GET", QStringLiteral("/backups/get_my"), alice_token_);
    const ServiceAnswer second = call_with_bearer(service_, "GET", QStringLiteral("/backups/get_my"), alice_token_);
    // Must come before the checks: a failing QCOMPARE returns from the function at once, and a
    // fault still in place, such as the POST one, would then hit later slots.
    QVERIFY(service_.clear_faults());

    QCOMPARE(first.status, first_status);
    // fromJson gives a null document when the text does not parse, so this tells whether the body
    // is valid JSON.
    QCOMPARE(!QJsonDocument::fromJson(first.body).isNull(), first_is_json);
    if (body == QLatin1String("truncated")) {
        // Every body starts with the empty one, so without this check an empty answer would pass
        // the next line as a truncated one. That it is shorter than the real body follows from its
        // not being valid JSON.
        QVERIFY(!first.body.isEmpty());
        QVERIFY(real.body.startsWith(first.body));
    }
    QCOMPARE(second.status, 200L);
    QCOMPARE(second.body, real.body);
}

void DevServiceApiTest::a_fault_after_the_first_requests_hits_the_next()
{
    // Compared with the slot above there is one more value, 2: the fault lets two matching
    // requests pass, hits the one after them and is then used up. Four calls therefore give 200,
    // 200, 503, 200.
    QVERIFY(service_.fault({"GET", QStringLiteral("/api/v1/backups/get_\\w+"), 503, 0, QString(), 1, 2}));
    QList<long> statuses;
    for (int call = 0; call < 4; ++call)
        statuses.append(call_with_bearer(service_, "GET", QStringLiteral("/backups/get_my"), alice_token_).status);
    // Cleared before the comparison, because a failing comparison leaves the function.
    QVERIFY(service_.clear_faults());
    QCOMPARE(statuses, (QList<long>{200, 200, 503, 200}));
}

// Gives two computers of one account different files and totals, lets the second inherit from the
// first, and checks that history and totals are replaced in the target while the source keeps its
// files.
void DevServiceApiTest::inherit_copies_history_and_totals()
{
    const QJsonObject from = create_computer(service_, alice_token_, alice(), QStringLiteral("Old-PC"));
    const QJsonObject to = create_computer(service_, alice_token_, alice(), QStringLiteral("New-PC"));
    const qint64 from_id = from.value(QStringLiteral("id")).toInteger();
    const qint64 to_id = to.value(QStringLiteral("id")).toInteger();
    // The two files have different names so that the checks at the end can tell a replaced folder
    // from a merged one.
    QVERIFY(write_file(service_.storage_dir() + QStringLiteral("/alice/Old-PC/snapshots/old"), "old history"));
    QVERIFY(write_file(service_.storage_dir() + QStringLiteral("/alice/New-PC/snapshots/new"), "new history"));
    // A new record starts with no date and zero files, so the source needs totals of its own for
    // the copy to be visible.
    QCOMPARE(call_with_bearer(service_, "PUT", QStringLiteral("/backups/update/%1").arg(from_id), alice_token_,
                              {{QStringLiteral("last_backed_up_at"), QStringLiteral("2024-01-02 03:04:05")},
                               {QStringLiteral("last_backed_up_num_files"), 7},
                               {QStringLiteral("last_backed_up_size"), 700}})
                 .status,
             200L);

    // This route takes the user name and password, not an access token, and the name in capitals
    // must work here too. The first id in the path is the source, the second the target.
    const ServiceAnswer inherited
        = call_with_basic(service_, "POST", QStringLiteral("/inherit/%1/%2").arg(from_id).arg(to_id),
                          {QStringLiteral("ALICE"), alice().password});
    QCOMPARE(inherited.status, 200L);
    const QJsonObject record = inherited.json().value(QStringLiteral("backup")).toObject();
    // The answer holds the target's record: its own id with the source's totals.
    QCOMPARE(record.value(QStringLiteral("id")).toInteger(), to_id);
    QCOMPARE(record.value(QStringLiteral("last_backed_up_at")).toString(), QStringLiteral("2024-01-02 03:04:05"));
    QCOMPARE(record.value(QStringLiteral("last_backed_up_num_files")).toInteger(), 7);
    QCOMPARE(record.value(QStringLiteral("last_backed_up_size")).toInteger(), 700);
    QVERIFY(QFile::exists(service_.storage_dir() + QStringLiteral("/alice/New-PC/snapshots/old")));
    // The target's former history must be gone. A copy that added the old files to the new ones
    // would fail here.
    QVERIFY(!QFile::exists(service_.storage_dir() + QStringLiteral("/alice/New-PC/snapshots/new")));
    QVERIFY(QFile::exists(service_.storage_dir() + QStringLiteral("/alice/Old-PC/snapshots/old")));
}

// The target always belongs to alice. foreign_from decides whether the source is made by bob, and
// the credentials decide who is asking.
void DevServiceApiTest::inherit_refuses_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("foreign_from");
    QTest::addColumn<long>("status");

    QTest::newRow("wrong password") << "alice"
                                    << "wrong" << false << 401L;
    // These credentials are valid, so the refusal is 404 and not 401: neither record belongs to
    // the account that asks.
    QTest::newRow("other account's credentials") << "Bob.Builder"
                                                 << "bob.builder-password" << false << 404L;
    // alice owns the target but not the source, and owning one of the two is not enough.
    QTest::newRow("from another account") << "alice"
                                          << "alice-password" << true << 404L;
}

void DevServiceApiTest::inherit_refuses()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, foreign_from);
    QFETCH(long, status);

    // The slot runs once per row on the same service, so the computer names must differ between
    // rows or the uuid would be taken already. The row "wrong password" gives From-wrong-password
    // and To-wrong-password.
    const QString suffix = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QJsonObject from = foreign_from
        ? create_computer(service_, bob_token_, bob(), QStringLiteral("From-") + suffix)
        : create_computer(service_, alice_token_, alice(), QStringLiteral("From-") + suffix);
    const QJsonObject to = create_computer(service_, alice_token_, alice(), QStringLiteral("To-") + suffix);
    // If a create had failed, the path would hold id 0 and a 404 could come for the wrong reason.
    QVERIFY(!from.isEmpty() && !to.isEmpty());
    const ServiceAnswer answer = call_with_basic(service_, "POST",
                                                 QStringLiteral("/inherit/%1/%2")
                                                     .arg(from.value(QStringLiteral("id")).toInteger())
                                                     .arg(to.value(QStringLiteral("id")).toInteger()),
                                                 {username, password});
    QCOMPARE(answer.status, status);
}

void DevServiceApiTest::dropped_computer_is_not_found()
{
    const QJsonObject record = create_computer(service_, alice_token_, alice(), QStringLiteral("Doomed"));
    const qint64 id = record.value(QStringLiteral("id")).toInteger();
    // Puts a file below the computer's folder, so that there is something on disk for the drop to
    // remove.
    QVERIFY(write_file(service_.storage_dir() + QStringLiteral("/alice/Doomed/config"), "repository"));
    QVERIFY(service_.drop_computer(id));
    QCOMPARE(call_with_bearer(service_, "GET", path_of(record), alice_token_).status, 404L);
    QVERIFY(!service_.raw_record(id));
    // QFile::exists answers for folders as well, so this asks that the whole folder is gone and
    // not just the file in it.
    QVERIFY(!QFile::exists(service_.storage_dir() + QStringLiteral("/alice/Doomed")));
    // The uuid is free again.
    QVERIFY(!create_computer(service_, alice_token_, alice(), QStringLiteral("Doomed")).isEmpty());
}

// Stops and starts the shared service and checks that address, record, access token and password
// still work. It is the last slot, so a service that does not come back cannot drag other tests
// down.
void DevServiceApiTest::restart_keeps_accounts_and_records()
{
    const QJsonObject record = create_computer(service_, alice_token_, alice(), QStringLiteral("Kept"));
    // Kept before the stop, to compare it with the address after the start. It must stay the same,
    // port included, for settings made from it earlier to remain good.
    const QString url = service_.base_url();
    service_.stop();
    QVERIFY(!service_.is_running());
    QVERIFY2(service_.start(), qPrintable(service_.error()));
    QCOMPARE(service_.base_url(), url);

    // Uses the token from before the restart on purpose, so the service has to keep its logins as
    // well as its records.
    const ServiceAnswer fetched = call_with_bearer(service_, "GET", path_of(record), alice_token_);
    QCOMPARE(fetched.status, 200L);
    QCOMPARE(fetched.json().value(QStringLiteral("backup")).toObject().value(QStringLiteral("uuid")).toString(),
             QStringLiteral("alice/Kept"));
    QVERIFY(!corvantis::test::login(service_, alice().username, alice().password).isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(DevServiceApiTest)
#include "tst_devserviceapi.moc"
