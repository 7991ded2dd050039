/*
 * Drives the client's service calls against a local development service and checks their results,
 * the stored records and the log lines. initTestCase() starts the service, logs alice in, and
 * makes two computers and a repository that later functions reuse. Before each function init()
 * clears injected faults, restores alice's token and marks where the log stands. run() turns a
 * call's result into a short text, so that one table can hold the outcomes of all the calls under
 * injected faults. Tokens received on the way are gathered, and cleanupTestCase() searches the log
 * for them and for the passwords.
 */
#include "core/config.h"
#include "core/constants.h"
#include "core/deployment.h"
#include "core/logger.h"
#include "core/paths.h"
#include "devservicefixture.h"
#include "engine/apirestic.h"
#include "service/api.h"
#include "service/apirequest.h"
#include "service/hostname.h"
#include "servicefaults.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

using namespace corvantis;
using test::DevService;
using test::DevServiceAccount;
using test::ServiceFault;

namespace {

// Names the calls for the fault table. A new value needs a case in route_of() and in run(), and
// rows of its own in the table.
enum class Call { login, create, update, get, get_all, space, maintenance, inherit, change_password };

test::ServiceRoute route_of(Call call)
{
    switch (call) {
    case Call::login:
        return test::route::login();
    case Call::create:
        return test::route::create_computer();
    case Call::update:
        return test::route::update_computer();
    case Call::get:
        return test::route::get_computer();
    case Call::get_all:
        return test::route::get_computers();
    case Call::space:
        return test::route::space_usage();
    case Call::maintenance:
        return test::route::maintenance();
    case Call::inherit:
        return test::route::inherit();
    case Call::change_password:
        return test::route::change_password();
    }
    return {};
}

// The LL keeps the shift in 64 bits: 10 GiB is 10737418240 bytes, beyond a 32-bit int.
const DevServiceAccount ALICE{QStringLiteral("alice"), QStringLiteral("alice-password"), 10LL << 30};
// Capitals and a dot in the name serve the test that expects the account part in lower case.
const DevServiceAccount BOB{QStringLiteral("Bob.Builder"), QStringLiteral("bob.builder-password"), 10LL << 30};
// The account whose password is changed, so that the tests of password changes leave alice's
// password alone.
const DevServiceAccount CAROL{QStringLiteral("carol"), QStringLiteral("carol-password"), 10LL << 30};
const QString CAROL_NEW_PASSWORD = QStringLiteral("carol-new-password");

QString yes_no(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString text_of(const std::optional<bool>& value)
{
    return value ? yes_no(*value) : QStringLiteral("nothing");
}

// The message parts of the log lines, "<date> <time> <LEVEL> <message>".
QStringList logged_messages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // From a line with date, time and INFO in front of "Login failed" it captures "Login failed".
    // The pattern is static, so it is compiled once.
    static const QRegularExpression line_form(QStringLiteral("^\\S+ \\S+ (?:INFO|ERROR) (.*)$"));
    QStringList messages;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line_form.match(line);
        // A line without that head, such as a later line of a message with line breaks, is kept
        // whole as an entry of its own. Positions in the result therefore count lines, not log
        // calls.
        messages.append(match.hasMatch() ? match.captured(1) : line);
    }
    return messages;
}

// "nothing %1" with 404 becomes "nothing 404". Texts without the marker are returned as they are,
// because QString::arg warns when it finds no place for its argument.
QString with_status(const QString& text, int status)
{
    return text.contains(QLatin1String("%1")) ? text.arg(status) : text;
}

}  // namespace

// Lets QTest columns and QFETCH carry a Call. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Call)

class TestApiCalls : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<DevService> service_;
    std::unique_ptr<test::FaultyService> faults_;
    QString alice_token_;
    qint64 first_id_ = 0;  // alice's computer with a repository
    qint64 second_id_ = 0;  // alice's computer that inherits
    // Tokens the service handed out during the tests, which cleanupTestCase() looks for in the
    // log. A test that calls login() directly has to add its token itself.
    QStringList issued_tokens_;
    // The number of log entries to skip. init() sets it, and a test moves it forward to leave out
    // lines of its own preparation.
    qsizetype logged_before_ = 0;

    QString log_path() const { return get_logger().target(); }

    // What the log gained since the test function began.
    QStringList new_log_messages() const { return logged_messages(log_path()).mid(logged_before_); }

    void use_token(const QString& token) { config().set(key::AUTH_TOKEN, token); }

    // Gives an empty string when the login fails or the answer has no user.access_token. The token
    // is noted for the log scan but does not become the current one; that takes use_token().
    QString login_token(const DevServiceAccount& account)
    {
        const std::optional<QJsonObject> answer = login(account.username, account.password);
        const QString token = answer
            ? answer->value(QStringLiteral("user")).toObject().value(QStringLiteral("access_token")).toString()
            : QString();
        if (!token.isEmpty())
            issued_tokens_.append(token);
        return token;
    }

    // Both variables are set before the reload, so that the address and the trusted authority
    // change together.
    void point_at(const QString& base_url, const QString& ca_file)
    {
        qputenv("CORVANTIS_BASE_AUTH_URL", base_url.toUtf8());
        qputenv("CORVANTIS_CA_FILE", ca_file.toUtf8());
        reload_deployment();
    }

    // Runs one call with valid arguments and describes its result in one word or a few.
    QString run(Call call)
    {
        switch (call) {
        case Call::login: {
            const QString token = login_token(ALICE);
            return token.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("answer");
        }
        case Call::create: {
            const ComputerCreation created = create_new_computer(
                ALICE.username, ALICE.password, QStringLiteral("Failing-Desk"), QStringLiteral("linux"));
            return created.record ? QStringLiteral("record") : QStringLiteral("nothing: ") + created.message;
        }
        case Call::update:
            return yes_no(update_computer(first_id_, {{QStringLiteral("client_version"), VERSION}}));
        // A good fetch reads "record 200", a lost connection "nothing 0 connection failed".
        case Call::get: {
            const ComputerFetch fetched = get_computer(first_id_);
            return QStringLiteral("%1 %2%3")
                .arg(fetched.record ? QStringLiteral("record") : QStringLiteral("nothing"))
                .arg(fetched.status)
                .arg(fetched.connection_failed ? QStringLiteral(" connection failed") : QString());
        }
        case Call::get_all:
            return get_computers() ? QStringLiteral("list") : QStringLiteral("nothing");
        case Call::space:
            return get_space_usage() ? QStringLiteral("usage") : QStringLiteral("nothing");
        case Call::maintenance:
            return yes_no(run_maintenance());
        case Call::inherit:
            return yes_no(inherit_computer(ALICE.username, ALICE.password, first_id_, second_id_));
        // Works on carol, because a change that got through would spoil alice's password for the
        // rows after it.
        case Call::change_password:
            return text_of(change_password(CAROL.username, CAROL.password, CAROL_NEW_PASSWORD));
        }
        return {};
    }

    // Id 0 when the service refused.
    ComputerRecord create_for(const DevServiceAccount& account, const QString& name)
    {
        const ComputerCreation created
            = create_new_computer(account.username, account.password, name, QStringLiteral("linux"));
        return created.record.value_or(ComputerRecord());
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first use of LOGS_PATH() and config(), which belong in the
        // temporary home.
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(QDir().mkpath(LOGS_PATH()));
        service_ = std::make_unique<DevService>(QList<DevServiceAccount>{ALICE, BOB, CAROL});
        QVERIFY2(service_->start(), qPrintable(service_->error()));
        service_->apply_to_environment();
        faults_ = std::make_unique<test::FaultyService>(*service_);

        alice_token_ = login_token(ALICE);
        QVERIFY(!alice_token_.isEmpty());
        use_token(alice_token_);
        first_id_ = create_for(ALICE, QStringLiteral("Desk-One")).id;
        second_id_ = create_for(ALICE, QStringLiteral("Desk-Two")).id;
        QVERIFY(first_id_ > 0 && second_id_ > 0);
        // run_maintenance() takes no id and finds its computer through this setting.
        config().set(key::COMPUTER_ID, QString::number(first_id_));

        // A history to inherit: the first computer's repository, made by the real engine.
        const ComputerFetch first = get_computer(first_id_);
        QVERIFY(first.record);
        const FinishedRun initialised = init_repo(repository_of(*first.record));
        QVERIFY2(initialised.succeeded(), qPrintable(initialised.summary()));
    }

    // Qt Test calls this before each test function and before each data row. The log mark is taken
    // last, so that lines written while clearing a fault are not counted to the test.
    void init()
    {
        QVERIFY2(faults_->clear(), qPrintable(faults_->error()));
        use_token(alice_token_);
        logged_before_ = logged_messages(log_path()).size();
    }

    // After the whole suite: the log holds none of the secrets that went over the wire.
    void cleanupTestCase()
    {
        set_request_timeouts_for_tests();
        QStringList secrets{ALICE.password, BOB.password, CAROL.password, CAROL_NEW_PASSWORD, service_->auth_token()};
        secrets.append(issued_tokens_);
        QString logged;
        const QDir logs(LOGS_PATH());
        // Reads all log files that match the pattern and not just the current target, so a secret
        // in another of them is found too.
        for (const QString& name : logs.entryList({QStringLiteral("general-*.txt")}, QDir::Files)) {
            QFile file(logs.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            logged += QString::fromUtf8(file.readAll());
        }
        for (const QString& secret : secrets) {
            // Any string contains the empty one, so an empty secret would be reported as leaked
            // instead of as missing.
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!logged.contains(secret), "a secret reached the log");
        }
        // The scan means something only over a log that recorded the calls and their answers.
        QVERIFY(logged.contains(QStringLiteral("Inside create new computer")));
        QVERIFY(logged.contains(QStringLiteral("\"access_token\":\"***\"")));
        QVERIFY(logged.contains(QStringLiteral("\"restic_password\":\"***\"")));
        // Released in the reverse order of creation: the faults were built on the service, and the
        // service was started after the home was set up.
        faults_.reset();
        service_.reset();
        home_.reset();
    }

    void login_gives_the_answer_with_a_fresh_access_token()
    {
        const std::optional<QJsonObject> answer = login(ALICE.username, ALICE.password);
        QVERIFY(answer);
        const QString token
            = answer->value(QStringLiteral("user")).toObject().value(QStringLiteral("access_token")).toString();
        QVERIFY(!token.isEmpty());
        issued_tokens_.append(token);
        // The token works for the calls that follow.
        use_token(token);
        QVERIFY(get_computers());
    }

    void login_names_the_token_after_this_machine()
    {
        QVERIFY(!login_token(ALICE).isEmpty());
        QFile state(QDir(service_->state_dir()).filePath(QStringLiteral("state.json")));
        QVERIFY(state.open(QIODevice::ReadOnly));
        QStringList token_names;
        for (const QJsonValue& account :
             QJsonDocument::fromJson(state.readAll()).object().value(QStringLiteral("accounts")).toArray()) {
            for (const QJsonValue& token : account.toObject().value(QStringLiteral("tokens")).toArray())
                token_names.append(token.toObject().value(QStringLiteral("name")).toString());
        }
        // With an empty host name the next check would look for the bare prefix "restic_".
        QVERIFY(!machine_host_name().isEmpty());
        QVERIFY(token_names.contains(QStringLiteral("restic_") + machine_host_name()));
    }

    void login_with_a_wrong_password_gives_nothing()
    {
        QVERIFY(!login(ALICE.username, QStringLiteral("not-alice-password")));
        // Comparing the whole list also shows that a failed login logs exactly one line.
        QCOMPARE(new_log_messages(), QStringList{QStringLiteral("Login failed")});
    }

    void create_registers_the_computer()
    {
        const ComputerCreation created = create_new_computer(ALICE.username, ALICE.password, QStringLiteral("Laptop"),
                                                             QStringLiteral("Linux 6.1"));
        QCOMPARE(created.message, QStringLiteral("ok"));
        QVERIFY(created.record);
        // Asks the service what it stored, so the checks do not depend on how the client reads the
        // answer.
        const std::optional<QJsonObject> stored = service_->raw_record(created.record->id);
        QVERIFY(stored);
        QCOMPARE(stored->value(QStringLiteral("name")).toString(), QStringLiteral("Laptop"));
        QCOMPARE(stored->value(QStringLiteral("uuid")).toString(), QStringLiteral("alice/Laptop"));
        QCOMPARE(stored->value(QStringLiteral("operating_system")).toString(), QStringLiteral("Linux 6.1"));
        QCOMPARE(stored->value(QStringLiteral("client_version")).toString(), VERSION);
        QCOMPARE(stored->value(QStringLiteral("restic_password")).toString(), ALICE.password);
        const QStringList logged = new_log_messages();
        QCOMPARE(
            logged.mid(0, 2),
            QStringList({QStringLiteral("Inside create new computer"), QStringLiteral("Name: Laptop; OS: Linux 6.1")}));
        // Just the status and the start of the body are compared. value() gives an empty string
        // past the end of the list, so a short log fails the check without a crash.
        QVERIFY(logged.value(2).startsWith(QStringLiteral("201: {")));
    }

    void create_lower_cases_the_account_but_keeps_the_name()
    {
        // Bob has to be the logged-in account, as the creation sends the current token along with
        // his password.
        const QString bob_token = login_token(BOB);
        QVERIFY(!bob_token.isEmpty());
        use_token(bob_token);
        const ComputerRecord record = create_for(BOB, QStringLiteral("Bob-Workshop-PC"));
        QCOMPARE(record.name, QStringLiteral("Bob-Workshop-PC"));
        QCOMPARE(record.uuid, QStringLiteral("bob.builder/Bob-Workshop-PC"));
        QCOMPARE(record.restic_username, QStringLiteral("bob.builder"));
    }

    void create_renames_once_when_the_name_is_taken()
    {
        const ComputerRecord first = create_for(ALICE, QStringLiteral("Twin"));
        QCOMPARE(first.name, QStringLiteral("Twin"));
        // Moves the mark past the first creation, so that entry 0 below belongs to the second.
        logged_before_ = logged_messages(log_path()).size();

        const ComputerCreation second
            = create_new_computer(ALICE.username, ALICE.password, QStringLiteral("Twin"), QStringLiteral("linux"));
        QCOMPARE(second.message, QStringLiteral("ok"));
        QVERIFY(second.record);
        const QString name = second.record->name;
        // Ten letters or digits are appended, so the new name has 14 characters. They are not
        // known beforehand, hence the pattern and, further down, the comparisons with the returned
        // name.
        QVERIFY2(QRegularExpression(QStringLiteral("^Twin[A-Za-z0-9]{10}$")).match(name).hasMatch(), qPrintable(name));
        QCOMPARE(second.record->uuid, QStringLiteral("alice/") + name);

        // The second attempt is logged with its address, headers and body, none with a secret.
        const QStringList logged = new_log_messages();
        // Entries 0 and 1 announce the call, 2 is the refusal, and 3 to 5 are the address, headers
        // and body of the retry.
        QVERIFY(logged.value(2).startsWith(QStringLiteral("400: ")));
        QVERIFY(logged.value(2).contains(QStringLiteral("The uuid has already been taken.")));
        QCOMPARE(logged.value(3), BASE_API_URL() + QStringLiteral("/backups/create"));
        QCOMPARE(logged.value(4),
                 QStringLiteral("Accept: application/json, Authorization: Bearer ***, Content-Type: application/json"));
        // Masking has to leave valid JSON behind: a body that did not parse would give an empty
        // object and fail both checks.
        const QJsonObject logged_body = QJsonDocument::fromJson(logged.value(5).toUtf8()).object();
        QCOMPARE(logged_body.value(QStringLiteral("name")).toString(), name);
        QCOMPARE(logged_body.value(QStringLiteral("restic_password")).toString(), QStringLiteral("***"));
    }

    void create_fails_at_once_on_another_refusal_data()
    {
        QTest::addColumn<bool>("injected");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // Injected once: a second attempt would reach the service and succeed.
        QTest::newRow("400 without the clash text") << true << ALICE.password << R"({"message":"Injected fault."})";
        QTest::newRow("the service's own 400")
            << false << QStringLiteral("not-alice-password")
            << R"({"errors":{"restic_password":["The restic password must be the account's password."]},"message":"The restic password must be the account's password."})";
    }
    void create_fails_at_once_on_another_refusal()
    {
        QFETCH(bool, injected);
        QFETCH(QString, password);
        QFETCH(QString, message);
        if (injected)
            QVERIFY(service_->fault({"POST", QStringLiteral("/api/v1/backups/create"), 400, 0, QString(), 1}));
        const std::optional<QList<ComputerRecord>> records_before = get_computers();
        QVERIFY(records_before);
        logged_before_ = logged_messages(log_path()).size();

        const ComputerCreation created
            = create_new_computer(ALICE.username, password, QStringLiteral("Desk-One"), QStringLiteral("linux"));
        QVERIFY(!created.record);
        QCOMPARE(created.message, message);
        QCOMPARE(new_log_messages().last(), QStringLiteral("Computer creation failed."));
        // An unchanged count shows that no second attempt created a computer under another name.
        QCOMPARE(get_computers()->size(), records_before->size());
    }

    void update_changes_the_record()
    {
        const QJsonObject totals{{QStringLiteral("last_backed_up_num_files"), 12},
                                 {QStringLiteral("last_backed_up_size"), 3456},
                                 {QStringLiteral("last_backed_up_at"), QStringLiteral("2026-01-02 03:04:05")}};
        QVERIFY(update_computer(second_id_, totals));
        const std::optional<QJsonObject> stored = service_->raw_record(second_id_);
        QVERIFY(stored);
        QCOMPARE(stored->value(QStringLiteral("last_backed_up_num_files")).toInteger(), 12);
        QCOMPARE(stored->value(QStringLiteral("last_backed_up_size")).toInteger(), 3456);
        QCOMPARE(stored->value(QStringLiteral("last_backed_up_at")).toString(), QStringLiteral("2026-01-02 03:04:05"));
    }

    void update_refused_by_the_service_gives_false()
    {
        QVERIFY(!update_computer(second_id_, {{QStringLiteral("name"), QString()}}));
    }

    void get_computer_gives_the_record_and_200()
    {
        const ComputerFetch fetched = get_computer(first_id_);
        QVERIFY(fetched.record);
        QCOMPARE(fetched.record->id, first_id_);
        QCOMPARE(fetched.status, 200);
        QVERIFY(!fetched.connection_failed);
        QCOMPARE(new_log_messages(),
                 QStringList({QStringLiteral("Inside get_computer: %1").arg(first_id_),
                              QStringLiteral("Inside get_computer, response: HTTP 200")}));
    }

    void get_computer_of_a_dropped_computer_gives_404()
    {
        const qint64 id = create_for(ALICE, QStringLiteral("Short-Lived")).id;
        QVERIFY(id > 0);
        QVERIFY(service_->drop_computer(id));
        logged_before_ = logged_messages(log_path()).size();
        const ComputerFetch fetched = get_computer(id);
        QVERIFY(!fetched.record);
        // The status tells a computer that is gone from a service that cannot be reached, where it
        // would be 0 and connection_failed set.
        QCOMPARE(fetched.status, 404);
        QVERIFY(!fetched.connection_failed);
        const QStringList logged = new_log_messages();
        QCOMPARE(logged.value(2), QStringLiteral("404: {\"message\":\"Not found.\"}"));
        QCOMPARE(logged.value(3), QStringLiteral("Computer fetch failed."));
    }

    void get_computers_lists_every_computer_of_the_account()
    {
        const std::optional<QList<ComputerRecord>> records = get_computers();
        QVERIFY(records);
        QList<qint64> ids;
        for (const ComputerRecord& record : *records)
            ids.append(record.id);
        // Looks for the two ids instead of an exact list, since other tests add computers to
        // alice's account.
        QVERIFY(ids.contains(first_id_));
        QVERIFY(ids.contains(second_id_));
        QCOMPARE(new_log_messages(), QStringList{QStringLiteral("Inside get_computers")});
    }

    void space_usage_is_returned_also_beyond_the_quota()
    {
        const std::optional<QJsonObject> usage = get_space_usage();
        QVERIFY(usage);
        // "available" is the whole quota and not what is left: it equals 10 GiB although the
        // repository made in initTestCase() already uses some space.
        QCOMPARE(usage->value(QStringLiteral("available")).toInteger(), ALICE.quota_bytes);
        QVERIFY(usage->value(QStringLiteral("used")).toInteger() > 0);

        QVERIFY(service_->set_quota(ALICE.username, 1));
        const std::optional<QJsonObject> exhausted = get_space_usage();
        // Restored before any check on the result, because a failing QVERIFY leaves the function
        // and the later tests would run with one byte of quota.
        QVERIFY(service_->set_quota(ALICE.username, ALICE.quota_bytes));
        QVERIFY(exhausted);
        QVERIFY(exhausted->value(QStringLiteral("available")).toInteger()
                < exhausted->value(QStringLiteral("used")).toInteger());
    }

    void maintenance_starts_for_this_computer()
    {
        QVERIFY(run_maintenance());
        const ComputerFetch fetched = get_computer(first_id_);
        QVERIFY(fetched.record);
        QCOMPARE(fetched.record->maintenance, std::optional<bool>(true));
        // Ends the maintenance again, as later tests use the same computer.
        QVERIFY(service_->set_maintenance(first_id_, false));
    }

    void maintenance_without_a_computer_id_gives_false()
    {
        config().set(key::COMPUTER_ID, QString());
        const bool started = run_maintenance();
        // Set again before the check, so a failure does not leave the later tests without a
        // computer id.
        config().set(key::COMPUTER_ID, QString::number(first_id_));
        QVERIFY(!started);
    }

    void inherit_copies_the_history()
    {
        QVERIFY(inherit_computer(ALICE.username, ALICE.password, first_id_, second_id_));
        // A restic repository has a file named config at its root, so finding one under Desk-Two
        // shows that a repository is there now.
        QVERIFY(QFileInfo(QDir(service_->storage_dir()).filePath(QStringLiteral("alice/Desk-Two/config"))).isFile());
    }

    void inherit_with_a_wrong_password_gives_false()
    {
        QVERIFY(!inherit_computer(ALICE.username, QStringLiteral("not-alice-password"), first_id_, second_id_));
        QCOMPARE(new_log_messages(), QStringList{QStringLiteral("Computer inherit failed.")});
    }

    void password_change_begins_refuses_a_second_and_completes()
    {
        // Three results are told apart: nothing for a refusal, true for a change that was begun,
        // and false while another one is still open.
        QCOMPARE(text_of(change_password(CAROL.username, QStringLiteral("not-carol-password"), CAROL_NEW_PASSWORD)),
                 QStringLiteral("nothing"));
        QCOMPARE(text_of(change_password(CAROL.username, CAROL.password, CAROL_NEW_PASSWORD)), QStringLiteral("true"));
        QCOMPARE(text_of(change_password(CAROL.username, CAROL.password, CAROL_NEW_PASSWORD)), QStringLiteral("false"));
        // The completing call passes the new password as the current one, an empty replacement and
        // true as the last argument.
        QCOMPARE(text_of(change_password(CAROL.username, CAROL_NEW_PASSWORD, QString(), true)), QStringLiteral("true"));
        QVERIFY(!login_token({CAROL.username, CAROL_NEW_PASSWORD, 0}).isEmpty());
        QVERIFY(!login(CAROL.username, CAROL.password));
        // Back to the seeded password, for the rows that change it under faults.
        QCOMPARE(text_of(change_password(CAROL.username, CAROL_NEW_PASSWORD, CAROL.password)), QStringLiteral("true"));
        // Completes the change back as well, so that no change of carol's is left open.
        QCOMPARE(text_of(change_password(CAROL.username, CAROL.password, QString(), true)), QStringLiteral("true"));
    }

    void every_call_gives_its_failure_value_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<ServiceFault>("fault");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("logged");  // a line the call must have logged; empty: not judged

        // The texts come in pairs, the result of run() and then a line to find in the log. The
        // rows below fill them by position, so a new field in the middle would shift what follows
        // it.
        struct Expected {
            QString on_status;  // "%1" is the status
            QString status_log;
            QString on_spoilt;  // malformed or truncated
            QString spoilt_log;
            QString on_missing;
            QString missing_log;
            QString on_connection;
            QString connection_log;
        };
        // An untrusted peer: a_certificate_from_an_unknown_authority_is_refused.
        const auto add = [](const char* name, Call call, const Expected& expected) {
            for (const ServiceFault fault : test::EVERY_SERVICE_FAULT) {
                // The status that the client gets to see depends on the fault and on the route's
                // usual success status, so it is worked out for each pair.
                const int status = test::status_seen(fault, route_of(call).success_status);
                QString result;
                QString logged;
                switch (fault) {
                // Inside the switch, continue goes on with the loop, so this fault adds no row.
                case ServiceFault::UntrustedCertificate:
                    continue;
                case ServiceFault::Status401:
                case ServiceFault::Status404:
                case ServiceFault::Status500:
                    result = with_status(expected.on_status, status);
                    logged = with_status(expected.status_log, status);
                    break;
                // A body that is broken and one that breaks off are expected to end the same way.
                case ServiceFault::Malformed:
                case ServiceFault::Truncated:
                    result = expected.on_spoilt;
                    logged = expected.spoilt_log;
                    break;
                case ServiceFault::MissingMembers:
                    result = expected.on_missing;
                    logged = expected.missing_log;
                    break;
                // A peer that stalls is expected to look like one that cannot be reached.
                case ServiceFault::Refused:
                case ServiceFault::Stalled:
                    result = expected.on_connection;
                    logged = expected.connection_log;
                    break;
                }
                QTest::addRow("%s, %s", name, test::fault_name(fault)) << call << fault << result << logged;
            }
        };
        // Status faults answer with this body, and create_new_computer() returns the body as its
        // message.
        const QString injected = QStringLiteral("nothing: {\"message\":\"Injected fault.\"}");
        // Not just get_computers() logs these two texts: the rows for space usage and maintenance
        // expect them too.
        const QString fetch_failed = QStringLiteral("Computers fetch failed.");
        const QString fetch_connection = QStringLiteral("Computers fetch connection error.");
        add("login", Call::login,
            {"nothing", "Login failed", "nothing", "Login failed", "nothing", "Login failed", "nothing",
             "Login connection error."});
        // An answer that cannot be used is reported apart from a refusal: both the broken and the
        // incomplete body lead to the "global exception" text.
        add("create", Call::create,
            {injected, "Computer creation failed.", "nothing: Computer creation global exception worked",
             "Computer creation global exception worked", "nothing: Computer creation global exception worked",
             "Computer creation global exception worked", "nothing: Computer creation connection error.",
             "Computer creation connection error."});
        // The answer's body is not consulted: a 200 is a success.
        add("update", Call::update,
            {"false", "", "true", "", "true", "", "false", "Computer update connection error."});
        // The status stays 200 when the body is unusable, so a caller has to look at the record
        // and not at the status alone.
        add("get_computer", Call::get,
            {"nothing %1", "Computer fetch failed.", "nothing 200", "", "nothing 200",
             "The answer has no computer record.", "nothing 0 connection failed", ""});
        add("get_computers", Call::get_all,
            {"nothing", fetch_failed, "nothing", fetch_failed, "nothing", fetch_failed, "nothing", fetch_connection});
        add("get_space_usage", Call::space,
            {"nothing", fetch_failed, "nothing", fetch_failed, "nothing", fetch_failed, "nothing", fetch_connection});
        add("run_maintenance", Call::maintenance,
            {"false", fetch_failed, "false", fetch_failed, "false", fetch_failed, "false", fetch_connection});
        // As with the update, a success status alone makes this true, even over a broken body. The
        // empty texts mean that the log is not judged.
        add("inherit_computer", Call::inherit,
            {"false", "Computer inherit failed.", "true", "", "true", "", "false", ""});
        // The %1 is filled in the log text here: a 500 is expected as "Password change failed:
        // 500".
        add("change_password", Call::change_password,
            {"nothing", "Password change failed: %1", "nothing", "", "nothing",
             "Password change failed: the answer has no \"started\".", "nothing", "Password change connection error."});
    }
    void every_call_gives_its_failure_value()
    {
        QFETCH(Call, call);
        QFETCH(ServiceFault, fault);
        QFETCH(QString, result);
        QFETCH(QString, logged);
        QVERIFY2(faults_->apply(fault, route_of(call)), qPrintable(faults_->error()));
        QCOMPARE(run(call), result);
        if (!logged.isEmpty())
            QVERIFY2(new_log_messages().contains(logged), qPrintable(new_log_messages().join(QLatin1Char('\n'))));
    }

    void get_computer_tells_why_the_connection_failed()
    {
        QVERIFY2(faults_->apply(ServiceFault::Refused, test::route::get_computer()), qPrintable(faults_->error()));
        const ComputerFetch fetched = get_computer(first_id_);
        QVERIFY(fetched.connection_failed);
        QVERIFY(!fetched.connection_error.isEmpty());
    }

    void a_certificate_from_an_unknown_authority_is_refused()
    {
        // The default accounts have to include alice, since her login succeeds further down.
        test::DevService stranger(test::DevService::default_accounts(), 60, test::DevService::Certificate::Stranger);
        QVERIFY2(stranger.start(), qPrintable(stranger.error()));
        stranger.apply_to_environment();

        // The address of the new service, but still the authority of the first one: a running
        // service whose certificate cannot be verified.
        point_at(stranger.base_url(), service_->ca_file());
        QVERIFY(!login(ALICE.username, ALICE.password));
        QCOMPARE(new_log_messages().last(), QStringLiteral("Login connection error."));
        QVERIFY(get_computer(first_id_).connection_failed);

        // The same service is answered once its authority is trusted.
        point_at(stranger.base_url(), stranger.ca_file());
        const std::optional<QJsonObject> answer = login(ALICE.username, ALICE.password);
        QVERIFY(answer);
        // This token comes from the other service, but the calls write to the same log, so it
        // joins the scan.
        issued_tokens_.append(
            answer->value(QStringLiteral("user")).toObject().value(QStringLiteral("access_token")).toString());
        issued_tokens_.append(stranger.auth_token());
    }

    void calls_from_several_threads_at_once()
    {
        constexpr int THREADS = 8;
        // Sized up front, so that each thread writes to an element of its own and needs no lock.
        std::vector<QString> outcomes(THREADS);
        std::vector<QString> tokens(THREADS);
        std::vector<std::thread> threads;
        for (int i = 0; i < THREADS; ++i) {
            // i is copied, because the loop changes it while the thread runs; what is captured by
            // reference lives until after the joins.
            threads.emplace_back([&, i] {
                const std::optional<QJsonObject> answer = login(ALICE.username, ALICE.password);
                tokens[i] = answer
                    ? answer->value(QStringLiteral("user")).toObject().value(QStringLiteral("access_token")).toString()
                    : QString();
                const ComputerFetch fetched = get_computer(first_id_);
                const std::optional<QList<ComputerRecord>> records = get_computers();
                const bool updated = update_computer(first_id_, {{QStringLiteral("client_version"), VERSION}});
                // The outcome is noted as text and checked after the joins, since a failing
                // QCOMPARE in the lambda would leave just the lambda. A fetch without a record
                // shows as id 0.
                outcomes[i] = QStringLiteral("%1 %2 %3 %4")
                                  .arg(tokens[i].isEmpty() ? "no login" : "login")
                                  .arg(fetched.record ? fetched.record->id : 0)
                                  .arg(records ? "list" : "no list")
                                  .arg(updated ? "updated" : "not updated");
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // issued_tokens_ has no lock, so the tokens are added here, with all threads ended.
        for (const QString& token : tokens)
            issued_tokens_.append(token);
        for (const QString& outcome : outcomes)
            QCOMPARE(outcome, QStringLiteral("login %1 list updated").arg(first_id_));
    }
};

QTEST_GUILESS_MAIN(TestApiCalls)
#include "tst_apicalls.moc"
