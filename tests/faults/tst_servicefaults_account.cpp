/*
 * Makes one route of the service fail, runs the computer's set-up or an account's password change
 * against it, then clears the fault and checks what was left. A fault is armed only after the
 * sign-in and the counts a test needs, because those calls want a working service. Configuration,
 * keyring and registered computers persist between rows, so a test either signs in afresh or takes
 * an unused account. Tokens obtained through access_token_of() are gathered along the way, and the
 * closing scan looks for them among leaked secrets.
 */
#include "account/initializethread.h"
#include "account/passwordchange.h"
#include "core/config.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "devservicefixture.h"
#include "faultsuite.h"
#include "keyringtestmain.h"
#include "service/api.h"
#include "service/hostname.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <utility>

using namespace corvantis;
using test::ServiceFault;

namespace {

// Bounds one whole run of the set-up thread, including the rows in which the service stalls.
constexpr int SET_UP_TIMEOUT_MS = 120000;
const QString USER = QStringLiteral("alice");
const QString PASSWORD = QStringLiteral("alice-password");
// Put in the keyring before a set-up that must fail. It differs from PASSWORD, so finding it
// afterwards proves that the entry was not overwritten.
const QString STORED_EARLIER = QStringLiteral("stored earlier");
const QString NEW_PASSWORD = QStringLiteral("a brand new pass");
const QString NOT_CHANGED = QStringLiteral("Your password was not changed; your current password still works.");
// Each password change gets an account of its own: a change that the service has begun stays
// under way until it is completed.
constexpr int CHANGING_ACCOUNTS = 24;

// Pads the number to two digits: 3 gives "changer03", and 23, the last one created, gives
// "changer23".
QString changing_account(int number)
{
    return QStringLiteral("changer%1").arg(number, 2, 10, QLatin1Char('0'));
}

// A fixed rule, so a test can work out the password from the name alone: "changer03" has
// "changer03-password". For USER it gives the same text as PASSWORD.
QString password_of(const QString& username)
{
    return username.toLower() + QStringLiteral("-password");
}

QList<test::DevServiceAccount> accounts()
{
    // 10LL << 30 is 10737418240, or 10 GiB; without the LL the shift would overflow a 32-bit int.
    QList<test::DevServiceAccount> list{{USER, PASSWORD, 10LL << 30}};
    for (int i = 0; i < CHANGING_ACCOUNTS; ++i)
        list.append({changing_account(i), password_of(changing_account(i)), 10LL << 30});
    return list;
}

// What one run of the set-up thread reported.
struct SetUp {
    // False when the thread was still running at the timeout; the other fields then hold only what
    // had been signalled so far.
    bool ended = false;
    QStringList errors;
    // Counts signals, not successes: it is expected to be 1 after a refused registration too.
    // Whether the set-up worked is read from key::INITIALIZED.
    int initialized = 0;
};

SetUp run_set_up()
{
    InitializeThread thread(USER, PASSWORD);
    // Connected before the start, so nothing is missed. The spies record in the emitting thread
    // and are read after wait(), which needs no event loop here.
    QSignalSpy errors(&thread, &InitializeThread::error_signal);
    QSignalSpy initialized(&thread, &InitializeThread::initialized);
    thread.start();
    SetUp set_up;
    set_up.ended = thread.wait(SET_UP_TIMEOUT_MS);
    for (const QList<QVariant>& arguments : errors)
        set_up.errors.append(arguments.at(0).toString());
    set_up.initialized = static_cast<int>(initialized.size());
    return set_up;
}

// Clears what earlier rows wrote, so that an empty status after a failed set-up means that this
// run wrote none. A file that is already absent does no harm, as the result of remove() is not
// used.
void remove_status_files()
{
    for (const QString& path : {LAST_BACKED_UP_PATH(), SELECTED_FILES_PATH(), CURRENT_STATUS_PATH()})
        QFile::remove(path);
}

// The faults for which the set-up reports a connection error rather than something drawn from an
// answer.
QList<ServiceFault> connection_faults()
{
    return {ServiceFault::Refused, ServiceFault::UntrustedCertificate, ServiceFault::Stalled};
}

}  // namespace

// The first-time set-up and the password change, each meeting every way the service can fail at
// each of its calls: the message the person is given, what is left behind, and that once the
// service is well the same step succeeds.
class TestServiceFaultsAccount : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FaultSuite> suite_;
    // Only ever counts up, across rows and test functions, so no account is used for two rows.
    int next_changing_account_ = 0;
    QStringList issued_tokens_;

    // The access token of a sign-in, or an empty text when it is refused.
    QString access_token_of(const QString& username, const QString& password)
    {
        // A missing "user" or "access_token" reads as an empty text, so an incomplete answer
        // counts as a refusal, just like no answer.
        const std::optional<QJsonObject> answer = login(username, password);
        const QString token = answer
            ? answer->value(QStringLiteral("user")).toObject().value(QStringLiteral("access_token")).toString()
            : QString();
        // Remembered even when the caller only wants to know whether the sign-in works, since that
        // token must not leak either.
        if (!token.isEmpty())
            issued_tokens_.append(token);
        return token;
    }
    // Performs a real sign-in but leaves the configuration alone, so the token stored there stays
    // the current one.
    bool signs_in(const QString& username, const QString& password)
    {
        return !access_token_of(username, password).isEmpty();
    }

    // Signed in as after the first sign-in on this computer: a fresh configuration holding only
    // the access token.
    bool sign_in_afresh()
    {
        // Both the saved file and the copy in memory have to go; what remained in either could
        // make the computer look set up already.
        QFile::remove(CONFIG_PATH());
        config().reset(IniDocument());
        if (!initialize_config().ok())
            return false;
        const QString token = access_token_of(USER, PASSWORD);
        return !token.isEmpty() && config().set(key::AUTH_TOKEN, token);
    }

    // An account of its own for one password change, signed in.
    QString take_changing_account()
    {
        // One account goes to each row of the three password tests. Two of them have 6 and 7 rows,
        // which leaves 11 of the 24 accounts for the rows of EVERY_SERVICE_FAULT; more rows need a
        // higher CHANGING_ACCOUNTS.
        const QString account = changing_account(next_changing_account_++);
        config().set(key::AUTH_TOKEN, access_token_of(account, password_of(account)));
        return account;
    }

private slots:
    void initTestCase()
    {
        // The accounts are handed over when the suite starts, so the number of changing accounts
        // is fixed from here on.
        suite_ = std::make_unique<test::FaultSuite>(test::FaultSuite::Start::SignedIn, accounts());
        QVERIFY2(suite_->ready(), qPrintable(suite_->error()));
    }

    void init() { suite_->begin_test(); }

    void cleanup() { suite_->end_test(); }

    void cleanupTestCase()
    {
        // Signed in, so that the storage keys of the account's computers are looked for too.
        QVERIFY(sign_in_afresh());
        test::SecretScan scan;
        scan.add_secret(QStringLiteral("a new account password"), NEW_PASSWORD);
        // Runs after sign_in_afresh(), so the token just issued is included. std::as_const keeps
        // the loop from detaching the shared list.
        for (const QString& token : std::as_const(issued_tokens_))
            scan.add_secret(QStringLiteral("an access token"), token);
        suite_->verify_nothing_leaked(std::move(scan));
        suite_.reset();
    }

    void a_refused_registration_is_told_and_leaves_nothing_data()
    {
        QTest::addColumn<ServiceFault>("fault");
        QTest::addColumn<QString>("message");
        // tst_initialization covers the registration refused with 500.
        for (const ServiceFault fault : connection_faults())
            QTest::addRow("%s", test::fault_name(fault)) << fault << "Computer creation connection error.";
        // For an error status the expected message is the body of the answer, passed on as it
        // stands, JSON included.
        for (const ServiceFault fault : {ServiceFault::Status401, ServiceFault::Status404})
            QTest::addRow("%s", test::fault_name(fault)) << fault << R"({"message":"Injected fault."})";
        // These answers cannot be used as a computer's record, and the three share one general
        // message.
        for (const ServiceFault fault :
             {ServiceFault::Malformed, ServiceFault::Truncated, ServiceFault::MissingMembers})
            QTest::addRow("%s", test::fault_name(fault)) << fault << "Computer creation global exception worked";
    }
    void a_refused_registration_is_told_and_leaves_nothing()
    {
        QFETCH(ServiceFault, fault);
        QFETCH(QString, message);
        QVERIFY(sign_in_afresh());
        QVERIFY(save_password_in_keyring(STORED_EARLIER).ok());
        remove_status_files();
        // The baseline for two checks: unchanged after the refused attempt, one higher after the
        // good one.
        const qsizetype computers_before = get_computers()->size();
        const qsizetype reports_before = suite_->watch().reports().size();
        QVERIFY2(suite_->faults().apply(fault, test::route::create_computer()), qPrintable(suite_->faults().error()));

        const SetUp failed = run_set_up();
        QVERIFY(failed.ended);
        QCOMPARE(failed.errors, QStringList{message});
        // The thread signals initialized even though the registration failed, so this signal must
        // not be taken for success.
        QCOMPARE(failed.initialized, 1);
        // Exactly one report is allowed, naming the account and this machine, as in "alice/"
        // followed by the host name.
        QCOMPARE(suite_->watch().reports().mid(reports_before),
                 QStringList{QStringLiteral("Computer is not created: alice/") + machine_host_name()});
        // Compared by inequality, so a missing value passes as well as a different one.
        QVERIFY(config().get(key::INITIALIZED) != QLatin1String("yes"));
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(STORED_EARLIER));
        QCOMPARE(get_last_backed_up(), QString());
        QCOMPARE(get_current_status(), QString());

        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        // Asks the service itself, to show that the refused attempt did not register a computer
        // there.
        QCOMPARE(get_computers()->size(), computers_before);
        // Runs on the configuration the failed attempt left behind, with no new sign-in, so a
        // retry must work from that state.
        const SetUp next = run_set_up();
        QVERIFY(next.ended);
        QCOMPARE(next.errors, QStringList());
        QCOMPARE(next.initialized, 1);
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("yes"));
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(PASSWORD));
        QCOMPARE(get_computers()->size(), computers_before + 1);
        // The id saved on this computer must be one that the service holds a record for.
        QVERIFY(suite_->service().raw_record(config().computer_id().value_or(0)));
    }

    void a_returning_user_keeps_the_computer_unless_the_service_says_it_is_gone_data()
    {
        QTest::addColumn<ServiceFault>("fault");
        // tst_initialization covers the service that is gone (404) and the one that is down.
        for (const ServiceFault fault :
             {ServiceFault::UntrustedCertificate, ServiceFault::Status401, ServiceFault::Status500,
              ServiceFault::Stalled, ServiceFault::Malformed, ServiceFault::Truncated, ServiceFault::MissingMembers})
            QTest::addRow("%s", test::fault_name(fault)) << fault;
    }
    void a_returning_user_keeps_the_computer_unless_the_service_says_it_is_gone()
    {
        QFETCH(ServiceFault, fault);
        // Sets the computer up only if an earlier row has not, so that a row can also be run on
        // its own.
        if (config().get(key::INITIALIZED) != QLatin1String("yes")) {
            QVERIFY(sign_in_afresh());
            QCOMPARE(run_set_up().errors, QStringList());
        }
        const std::optional<qint64> computer_id = config().computer_id();
        QVERIFY(computer_id);
        const qsizetype computers_before = get_computers()->size();
        // Must come before sign_in_afresh(), which deletes the current configuration. The copy
        // kept under the user's name is then what remains of the earlier set-up.
        QVERIFY(copy_config_with_username().ok());
        QVERIFY(sign_in_afresh());
        QVERIFY2(suite_->faults().apply(fault, test::route::get_computer()), qPrintable(suite_->faults().error()));

        const SetUp returned = run_set_up();
        QVERIFY(returned.ended);
        // The fault hits the lookup of the computer, yet the person must see no error: a failed
        // lookup does not prove that the computer is gone.
        QCOMPARE(returned.errors, QStringList());
        QCOMPARE(returned.initialized, 1);
        QCOMPARE(config().get(key::INITIALIZED), QStringLiteral("yes"));
        // The same id as before, and below the same number of computers, together show that no
        // second computer was registered in its place.
        QCOMPARE(config().computer_id(), computer_id);
        // The copy under the user's name must be gone once the configuration has been taken up
        // again.
        QVERIFY(!QFile::exists(user_config_path(USER)));
        QCOMPARE(get_last_backed_up(), QStringLiteral("Creating your backup. This window can be safely closed."));
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(PASSWORD));

        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        QCOMPARE(get_computers()->size(), computers_before);
        QVERIFY(get_computer(*computer_id).record);
    }

    void a_password_change_the_service_does_not_begin_changes_nothing_data()
    {
        QTest::addColumn<ServiceFault>("fault");
        // The whole set of faults fits here because the first call of the route is the one that
        // fails; the test of the completion has to leave some out.
        for (const ServiceFault fault : test::EVERY_SERVICE_FAULT)
            QTest::addRow("%s", test::fault_name(fault)) << fault;
    }
    void a_password_change_the_service_does_not_begin_changes_nothing()
    {
        QFETCH(ServiceFault, fault);
        const QString account = take_changing_account();
        const QString password = password_of(account);
        QVERIFY2(suite_->faults().apply(fault, test::route::change_password()), qPrintable(suite_->faults().error()));

        const PasswordChangeOutcome failed = change_account_password({account, password, NEW_PASSWORD, NEW_PASSWORD});
        QVERIFY(!failed.success);
        // The same message is expected for each fault, even where the service could not be reached
        // at all.
        QCOMPARE(failed.message, QStringLiteral("Invalid credentials."));

        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        // The old password must work and the new one must not. After the successful change below,
        // the same two checks are expected the other way round.
        QVERIFY(signs_in(account, password));
        QVERIFY(!signs_in(account, NEW_PASSWORD));
        const PasswordChangeOutcome next = change_account_password({account, password, NEW_PASSWORD, NEW_PASSWORD});
        QVERIFY2(next.success, qPrintable(next.message));
        QCOMPARE(next.message, QString());
        QVERIFY(signs_in(account, NEW_PASSWORD));
        QVERIFY(!signs_in(account, password));
    }

    void a_password_change_without_the_computers_completes_nothing_data()
    {
        QTest::addColumn<ServiceFault>("fault");
        // tst_passwordchange covers the list refused with 500.
        for (const ServiceFault fault :
             {ServiceFault::Status401, ServiceFault::Status404, ServiceFault::Stalled, ServiceFault::Malformed,
              ServiceFault::Truncated, ServiceFault::MissingMembers})
            QTest::addRow("%s", test::fault_name(fault)) << fault;
    }
    void a_password_change_without_the_computers_completes_nothing()
    {
        QFETCH(ServiceFault, fault);
        const QString account = take_changing_account();
        const QString password = password_of(account);
        // Only the list of computers fails; the route that changes the password keeps working.
        QVERIFY2(suite_->faults().apply(fault, test::route::get_computers()), qPrintable(suite_->faults().error()));

        const PasswordChangeOutcome failed = change_account_password({account, password, NEW_PASSWORD, NEW_PASSWORD});
        QVERIFY(!failed.success);
        QCOMPARE(failed.message,
                 QStringLiteral("Your computers could not be listed, so their backups could not be "
                                "given the new password. ")
                     + NOT_CHANGED);

        // As the message says, the current password still works, and the account's computers are
        // listed again.
        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        QVERIFY(signs_in(account, password));
        // Relies on the sign-in made by take_changing_account(), which the failed change must have
        // left usable.
        QVERIFY(get_computers());
    }

    void a_password_change_the_service_does_not_confirm_is_told_data()
    {
        QTest::addColumn<ServiceFault>("fault");
        // Refusal and an untrusted peer would fail the beginning already (the rows above).
        for (const ServiceFault fault :
             {ServiceFault::Status401, ServiceFault::Status404, ServiceFault::Status500, ServiceFault::Stalled,
              ServiceFault::Malformed, ServiceFault::Truncated, ServiceFault::MissingMembers})
            QTest::addRow("%s", test::fault_name(fault)) << fault;
    }
    void a_password_change_the_service_does_not_confirm_is_told()
    {
        QFETCH(ServiceFault, fault);
        const QString account = take_changing_account();
        const QString password = password_of(account);
        // The beginning passes; the completion, the second call of the same route, fails.
        QVERIFY2(suite_->faults().apply(fault, test::route::change_password(), 1),
                 qPrintable(suite_->faults().error()));

        const PasswordChangeOutcome failed = change_account_password({account, password, NEW_PASSWORD, NEW_PASSWORD});
        QVERIFY(!failed.success);
        // The caller cannot tell a refused completion from a lost answer, so the message names
        // both passwords, and one wording serves each row.
        QCOMPARE(failed.message,
                 QStringLiteral("The service did not confirm the new password. Your current password "
                                "should still work; if it is refused, sign in with the new one."));

        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        // In these rows the completion must not have taken effect, so it is the old password that
        // still signs in. No second change is tried, as the one begun for this account is still
        // under way.
        QVERIFY(signs_in(account, password));
        QVERIFY(get_computers());
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestServiceFaultsAccount)
#include "tst_servicefaults_account.moc"
