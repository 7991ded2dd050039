/*
 * Works the sign-in dialog, the settings dialog and the inheritance flow as a person would, with
 * one route of the service failing at a time. A scripted interaction is set up before a step that
 * opens dialogs, because its handlers run while those dialogs are open, and it keeps the dialogs
 * and message boxes that were shown. The helpers press buttons by object name and wait on widgets
 * or on the log while events are processed. Each test checks what the fault left behind, clears it
 * and takes the step again. Every test gets a new main window, while the suite and the second
 * computer are shared by all.
 */
#include "account/logindialog.h"
#include "backup/backupthread.h"
#include "core/config.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/worker.h"
#include "engine/apirestic.h"
#include "faultsuite.h"
#include "keyringtestmain.h"
#include "panel/mainwindow.h"
#include "panel/settingsdialog.h"
#include "scriptedinteraction.h"
#include "service/api.h"
#include "ui/loadingdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace corvantis;
using test::ServiceFault;

namespace {

constexpr int SERVICE_TIMEOUT_MS = 60000;
// Longer than the wait for a service call, since it covers a whole backup by the real engine.
constexpr int BACKUP_TIMEOUT_MS = 120000;
const QString USER = QStringLiteral("alice");
const QString PASSWORD = QStringLiteral("alice-password");
// Differs from the password typed in the test, so a keyring entry overwritten by a failed sign-in
// would show.
const QString STORED_EARLIER = QStringLiteral("stored earlier");
const QString OLD_PC = QStringLiteral("Old PC");
// A fixed text for the last backup. It begins like the text a real backup saves, so a test that
// waits for a new backup must also check that the text is no longer this one.
const QString BACKED_UP = QStringLiteral("You are backed up as of 09:00 AM on Dec 15 2026");
const MessageBox SIGN_IN_FAILED{MessageBox::Icon::Warning, QStringLiteral("Sign In Failed"),
                                QStringLiteral("Invalid credentials."), false};

// What the sign-in tells the person: only a service that answered has judged the password.
MessageBox sign_in_failure(ServiceFault fault)
{
    // Tested ahead of the general connection faults, so that the certificate's own message wins
    // even if the fault counts as one of them.
    if (fault == ServiceFault::UntrustedCertificate)
        return {MessageBox::Icon::Warning, QStringLiteral("Sign In Failed"),
                QStringLiteral("The service could not be reached securely: its certificate could not be verified. "
                               "Your password was not sent."),
                false};
    if (test::is_connection_fault(fault))
        return {MessageBox::Icon::Warning, QStringLiteral("Sign In Failed"),
                QStringLiteral("The service could not be reached. Check your internet connection and try again."),
                false};
    // All faults that are not connection faults share this box, whatever status or body came back.
    return SIGN_IN_FAILED;
}

void add_every_fault()
{
    // One column and one row for each entry of the shared list, so a fault added to that list
    // reaches every test whose data function calls this.
    QTest::addColumn<ServiceFault>("fault");
    for (const ServiceFault fault : test::EVERY_SERVICE_FAULT)
        QTest::addRow("%s", test::fault_name(fault)) << fault;
}

QString general_log()
{
    // Returns the log from its beginning. Tests that need only their own lines cut it at a size
    // noted earlier.
    return read_text_file(get_logger().target());
}

// What the service client logs when a list of computers does not come.
QString listing_failure(ServiceFault fault)
{
    // The leading space and the closing newline are part of the match, so a longer message that
    // merely begins the same way does not count.
    return test::is_connection_fault(fault) ? QStringLiteral(" ERROR Computers fetch connection error.\n")
                                            : QStringLiteral(" ERROR Computers fetch failed.\n");
}

// Types the password into the sign-in dialog and presses its button; waits for the attempt's end.
void attempt_sign_in(LoginDialog& dialog, const QString& login, const QString& password)
{
    dialog.findChild<QLineEdit*>("login_line_edit")->setText(login);
    dialog.findChild<QLineEdit*>("password_line_edit")->setText(password);
    auto* button = dialog.findChild<QPushButton*>("sign_in_button");
    emit button->pressed();
    // The press must disable the button at once. Without this check the wait below could pass on a
    // button that had never been disabled, before the attempt had even begun. A failed check here
    // returns only from this helper, and the caller carries on.
    QVERIFY(!button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), SERVICE_TIMEOUT_MS);
}

void press(const QWidget& window, const char* button)
{
    // Emits the signal directly, so no mouse event is needed and the window need not be shown. The
    // name must be that of a button inside the window.
    emit window.findChild<QPushButton*>(QLatin1String(button))->pressed();
}

QLabel* restore_link(const SettingsDialog& dialog)
{
    // Whether this label is hidden tells the tests if the dialog has received its list of
    // computers: it stays hidden without one and appears once the list has come.
    return dialog.findChild<QLabel*>("restore_different_computer_label");
}

// Waits until the service client has logged that the list of computers did not come, then lets
// the window take the empty list, which follows at once on the worker's queued signal.
bool listing_failed(ServiceFault fault, qsizetype logged_before)
{
    // Only the part of the log after logged_before is searched, so the caller must note the size
    // before the request can fail. A timeout gives false.
    if (!QTest::qWaitFor([&] { return general_log().mid(logged_before).contains(listing_failure(fault)); },
                         SERVICE_TIMEOUT_MS))
        return false;
    // qWait keeps processing events, which is what delivers the queued signal; a plain sleep would
    // leave it undelivered.
    QTest::qWait(200);
    return true;
}

}  // namespace

// The windows' calls to the service, each meeting every way the service can fail: the sign-in
// (re-authentication), the settings' Save (the computer's name) and their list of computers, and
// the inheritance of another computer's backup history. What the person is told, what is left
// as it was, and that the same step succeeds once the service is well.
class TestServiceFaultsWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FaultSuite> suite_;
    // Parent of the settings dialogs. It is made anew for each row and destroyed in cleanup,
    // before the workers are counted.
    std::unique_ptr<MainWindow> window_;
    // Numbers the computer names, so that each row saves one the service does not have yet: "Desk
    // 1", then "Desk 2". With a repeated name, the old and the new one could not be told apart.
    int names_ = 0;

    // Runs the inheritance from the settings: the sign-in check passes, `choose` handles the
    // computer choice, and the confirmation is answered with `confirm`.
    void inherit(test::ScriptedInteraction& person, SettingsDialog& dialog, const std::function<int(QDialog&)>& choose,
                 bool confirm)
    {
        // The handlers are queued in the order in which the flow opens its dialogs. Accepting the
        // sign-in directly, with no password typed, keeps the test on the calls that follow it.
        person.handle_next_dialog([](QDialog& verification) {
            verification.accept();
            return verification.result();
        });
        person.handle_next_dialog(choose);
        // Queued even when the flow is expected to end before the question; the callers then check
        // that no box was shown.
        person.answer_next_question(confirm);
        dialog.inherit_backup_history();
        // Each service call of the flow runs behind a busy notice; the flow has settled once none shows.
        const auto busy = [&dialog] {
            // Looked up again at every poll, because notices can appear and go while the flow
            // runs.
            const auto notices = dialog.findChildren<LoadingDialog*>();
            return std::any_of(notices.begin(), notices.end(), [](const LoadingDialog* n) { return n->isVisible(); });
        };
        QVERIFY(QTest::qWaitFor([&busy] { return !busy(); }, SERVICE_TIMEOUT_MS));
    }

    // Picks the old computer in the choice; `before_continue` runs just before Continue.
    static std::function<int(QDialog&)> choose_old_pc(const std::function<void()>& before_continue = {})
    {
        // The callback is copied into the returned function, which outlives this call. Whatever
        // the callback itself refers to must last until the dialog has been handled.
        return [before_continue](QDialog& choice) {
            auto* computers = choice.findChild<QComboBox*>("computers_combo_box");
            // The box is filled only when the list arrives. If the old computer never appears, the
            // choice is rejected, so the flow ends and the test's later checks fail instead of the
            // dialog staying open.
            if (!QTest::qWaitFor([computers] { return computers->findText(OLD_PC) >= 0; }, SERVICE_TIMEOUT_MS))
                return int(QDialog::Rejected);
            computers->setCurrentIndex(computers->findText(OLD_PC));
            // By now the list has arrived, so a fault put in place here leaves that call alone and
            // meets only those that Continue sets off.
            if (before_continue)
                before_continue();
            press(choice, "continue_button");
            return choice.result();
        };
    }

private slots:
    void initTestCase()
    {
        suite_ = std::make_unique<test::FaultSuite>();
        QVERIFY2(suite_->ready(), qPrintable(suite_->error()));
        QVERIFY(suite_->leave_passes_to_the_tests());
        // Another computer of the account, with a backup history to inherit.
        const std::optional<ComputerRecord> old_pc
            = create_new_computer(USER, PASSWORD, OLD_PC, QStringLiteral("linux")).record;
        QVERIFY(old_pc);
        // The record has to exist first, because the repository is worked out from it.
        QVERIFY(init_repo(repository_of(*old_pc)).succeeded());
    }

    void init()
    {
        suite_->begin_test();
        // Set again for every row, since a row that inherits successfully ends with the text of a
        // real backup.
        save_last_backed_up(BACKED_UP);
        window_ = std::make_unique<MainWindow>();
    }

    void cleanup()
    {
        // The faults go and the output of the test goes back to the log whatever fails below.
        const auto ended = qScopeGuard([this] { suite_->end_test(); });
        // The window ends its backup thread; then every worker a window started has ended too.
        window_.reset();
        // A failed comparison returns from the function at this point; the guard above still runs
        // end_test() then, and in either case it runs last.
        QCOMPARE(wait_for_workers(QDeadlineTimer(SERVICE_TIMEOUT_MS)), 0);
    }

    void cleanupTestCase()
    {
        suite_->verify_nothing_leaked();
        suite_.reset();
    }

    void a_failed_sign_in_is_told_and_stores_nothing_data() { add_every_fault(); }
    // Both attempts take place in a single dialog: the first meets the fault, the second signs in,
    // and only then does reauth_user() return.
    void a_failed_sign_in_is_told_and_stores_nothing()
    {
        QFETCH(ServiceFault, fault);
        QVERIFY(save_password_in_keyring(STORED_EARLIER).ok());
        const QString token = config().get(key::AUTH_TOKEN);
        const qsizetype logged_before = general_log().size();
        test::ScriptedInteraction person;
        // Queued before reauth_user() is called, as that call does not return until the dialog has
        // closed.
        person.handle_next_dialog([&](QDialog& shown) {
            auto& dialog = static_cast<LoginDialog&>(shown);
            // The check macros leave a function with a plain return, which a handler that returns
            // int does not allow. The inner lambda returns nothing, so a failed check leaves only
            // it and the dialog's result is still handed back.
            [&] {
                QVERIFY2(suite_->faults().apply(fault, test::route::login()), qPrintable(suite_->faults().error()));
                attempt_sign_in(dialog, USER, PASSWORD);
                QCOMPARE(person.boxes().size(), 1);
                QCOMPARE(person.boxes().first(), sign_in_failure(fault));
                QVERIFY(!dialog.findChild<LoadingDialog*>()->isVisible());
                QVERIFY(dialog.result() != QDialog::Accepted);
                // The typed password stays in its field, so the person can try again without
                // typing it anew.
                QCOMPARE(dialog.findChild<QLineEdit*>("password_line_edit")->text(), PASSWORD);
                QCOMPARE(config().get(key::AUTH_TOKEN), token);
                QCOMPARE(get_password_from_keyring(), std::optional<QString>(STORED_EARLIER));
                const QString log = general_log().mid(logged_before);
                QVERIFY2(log.contains(test::is_connection_fault(fault) ? " ERROR Login connection error.\n"
                                                                       : " ERROR Login failed\n"),
                         qPrintable(log));
                QVERIFY(log.contains(" ERROR User login failed.\n"));

                QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
                attempt_sign_in(dialog, USER, PASSWORD);
            }();
            return dialog.result();
        });
        QVERIFY(reauth_user());
        // Still the one box of the failed attempt: the successful one adds none.
        QCOMPARE(person.boxes().size(), 1);
        // The failed attempt left the token as it was, so a changed one comes from the second
        // attempt.
        QVERIFY(config().get(key::AUTH_TOKEN) != token);
        QCOMPARE(config().get(key::USERNAME), USER);
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(PASSWORD));
    }

    void save_keeps_the_settings_when_the_name_does_not_reach_the_service_data() { add_every_fault(); }
    void save_keeps_the_settings_when_the_name_does_not_reach_the_service()
    {
        QFETCH(ServiceFault, fault);
        const qint64 id = suite_->client().computer_id();
        const QString name_before = suite_->service().raw_record(id)->value("name").toString();
        const QString name = QStringLiteral("Desk %1").arg(++names_);
        test::ScriptedInteraction person;
        QVERIFY2(suite_->faults().apply(fault, test::route::update_computer()), qPrintable(suite_->faults().error()));
        {
            SettingsDialog dialog(window_.get());
            dialog.findChild<QLineEdit*>("computer_name_line_edit")->setText(name);
            press(dialog, "save_button");
            // Save closes the dialog as accepted although the update failed. The result starts as
            // Rejected, so Accepted can only come from the Save.
            QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), SERVICE_TIMEOUT_MS);
        }
        QVERIFY(person.boxes().isEmpty());
        QCOMPARE(config().get(key::COMPUTER_NAME), name);
        QVERIFY(general_log().contains(" INFO Settings saved.\n"));
        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        // The name is new only on this computer: the service still has the one from before, and
        // clearing the fault alone does not send the update.
        QCOMPARE(suite_->service().raw_record(id)->value("name").toString(), name_before);

        // No name is typed this time. The dialog sends the one saved in the settings, which is how
        // the service catches up at the next Save.
        SettingsDialog again(window_.get());
        press(again, "save_button");
        QTRY_COMPARE_WITH_TIMEOUT(again.result(), int(QDialog::Accepted), SERVICE_TIMEOUT_MS);
        // Compared without a wait, so the update must have reached the service by the time the
        // dialog is accepted.
        QCOMPARE(suite_->service().raw_record(id)->value("name").toString(), name);
    }

    void without_the_list_of_computers_no_restore_is_offered_data() { add_every_fault(); }
    void without_the_list_of_computers_no_restore_is_offered()
    {
        QFETCH(ServiceFault, fault);
        test::ScriptedInteraction person;
        // Noted before the dialog exists, because the dialog asks for the list by itself.
        const qsizetype logged_before = general_log().size();
        QVERIFY2(suite_->faults().apply(fault, test::route::get_computers()), qPrintable(suite_->faults().error()));
        {
            SettingsDialog dialog(window_.get());
            dialog.show();
            QVERIFY2(listing_failed(fault, logged_before), qPrintable(general_log().mid(logged_before)));
            QVERIFY(restore_link(dialog)->isHidden());
        }
        QVERIFY(person.boxes().isEmpty());

        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        // A new dialog asks for the list again, now that the service answers.
        SettingsDialog dialog(window_.get());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!restore_link(dialog)->isHidden(), SERVICE_TIMEOUT_MS);
    }

    void an_inheritance_without_the_list_of_computers_ends_quietly_data() { add_every_fault(); }
    void an_inheritance_without_the_list_of_computers_ends_quietly()
    {
        QFETCH(ServiceFault, fault);
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        dialog.show();
        // The dialog's own list of computers has come before the fault is put in place.
        QTRY_VERIFY_WITH_TIMEOUT(!restore_link(dialog)->isHidden(), SERVICE_TIMEOUT_MS);
        // Noted after the wait above, so that nothing logged for the dialog's own list is taken
        // for the failure in the choice.
        const qsizetype logged_before = general_log().size();
        QVERIFY2(suite_->faults().apply(fault, test::route::get_computers()), qPrintable(suite_->faults().error()));
        // Starts at -1, so a choice dialog that never opened is not mistaken for one that offered
        // no computers.
        int offered = -1;
        bool continued = false;
        inherit(
            person, dialog,
            [&](QDialog& choice) {
                // The result is not needed here: after a timeout the log line is absent, and the
                // check further down fails on it.
                listing_failed(fault, logged_before);
                offered = choice.findChild<QComboBox*>("computers_combo_box")->count();
                // With nothing to choose, Continue must not accept the dialog. It is then rejected
                // by hand, so that the flow can end.
                press(choice, "continue_button");
                continued = choice.result() == QDialog::Accepted;
                choice.reject();
                return choice.result();
            },
            true);
        QCOMPARE(offered, 0);
        QVERIFY(!continued);
        // The flow stops at the choice: the confirmation, for which a yes was waiting, is never
        // asked.
        QCOMPARE(person.dialogs(), (QStringList{"LoginDialog", "ChooseComputerDialog"}));
        QVERIFY(person.boxes().isEmpty());
        QVERIFY2(general_log().mid(logged_before).contains(listing_failure(fault)),
                 qPrintable(general_log().mid(logged_before)));
        QCOMPARE(get_last_backed_up(), BACKED_UP);
        QVERIFY(dialog.isVisible());

        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        test::ScriptedInteraction next;
        // Answering no ends the flow at the question, which proves that the list and the record
        // came while leaving the history untaken for the rows that follow.
        inherit(next, dialog, choose_old_pc(), false);
        QCOMPARE(next.boxes().size(), 1);
        QCOMPARE(next.boxes().first().title, QStringLiteral("Inherit Backup History?"));
    }

    void an_inheritance_without_the_chosen_record_ends_quietly_data() { add_every_fault(); }
    void an_inheritance_without_the_chosen_record_ends_quietly()
    {
        QFETCH(ServiceFault, fault);
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        dialog.show();
        // The dialog's own list of computers has come before the fault is put in place.
        QTRY_VERIFY_WITH_TIMEOUT(!restore_link(dialog)->isHidden(), SERVICE_TIMEOUT_MS);
        const qsizetype logged_before = general_log().size();
        // The fault is put in place inside a dialog handler, so its success is kept here and
        // checked once the flow is over.
        bool applied = false;
        inherit(person, dialog,
                choose_old_pc([&] { applied = suite_->faults().apply(fault, test::route::get_computer()); }), true);
        QVERIFY2(applied, qPrintable(suite_->faults().error()));
        QCOMPARE(person.dialogs(), (QStringList{"LoginDialog", "ChooseComputerDialog"}));
        QVERIFY(person.boxes().isEmpty());
        const QString log = general_log().mid(logged_before);
        QVERIFY2(log.contains(" ERROR Inheritance failed. Could not get the computer: response code = "
                              + QString::number(test::status_seen(fault, 200)) + "\n"),
                 qPrintable(log));
        QCOMPARE(get_last_backed_up(), BACKED_UP);
        QVERIFY(dialog.isVisible());

        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        test::ScriptedInteraction next;
        inherit(next, dialog, choose_old_pc(), false);
        QCOMPARE(next.boxes().size(), 1);
        QCOMPARE(next.boxes().first().title, QStringLiteral("Inherit Backup History?"));
        QVERIFY(next.boxes().first().text.contains(QStringLiteral("'Old PC'")));
    }

    void a_refused_inheritance_is_told_and_the_next_one_takes_the_history_data()
    {
        QTest::addColumn<ServiceFault>("fault");
        // The answer's body is not read: the status alone tells success. A refusal and an
        // untrusted peer fail the calls before this one (the rows above).
        for (const ServiceFault fault :
             {ServiceFault::Status401, ServiceFault::Status404, ServiceFault::Status500, ServiceFault::Stalled})
            QTest::addRow("%s", test::fault_name(fault)) << fault;
    }
    void a_refused_inheritance_is_told_and_the_next_one_takes_the_history()
    {
        QFETCH(ServiceFault, fault);
        test::ScriptedInteraction person;
        SettingsDialog dialog(window_.get());
        dialog.show();
        // The dialog's own list of computers has come before the fault is put in place.
        window_->follow(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!restore_link(dialog)->isHidden(), SERVICE_TIMEOUT_MS);
        const qsizetype logged_before = general_log().size();
        // The fault is on the inheritance call alone, so the list and the chosen record still
        // arrive and the flow gets as far as the confirmation.
        QVERIFY2(suite_->faults().apply(fault, test::route::inherit()), qPrintable(suite_->faults().error()));
        inherit(person, dialog, choose_old_pc(), true);
        // First the confirmation, answered with yes, then the warning that the inheritance failed.
        QCOMPARE(person.boxes().size(), 2);
        QCOMPARE(person.boxes().last(),
                 (MessageBox{MessageBox::Icon::Warning, QStringLiteral("Inheritance Failed"),
                             QStringLiteral("Corvantis could not inherit the backup history of 'Old PC'. This "
                                            "computer's backups are unchanged."),
                             false}));
        QVERIFY(general_log()
                    .mid(logged_before)
                    .contains(" ERROR Inheritance failed: the service refused it or could not be reached.\n"));
        QCOMPARE(get_last_backed_up(), BACKED_UP);
        QVERIFY(dialog.isVisible());

        QVERIFY2(suite_->faults().clear(), qPrintable(suite_->faults().error()));
        test::ScriptedInteraction next;
        // Noted before the second run starts, so that the maintenance line awaited below must come
        // from the backup of that run.
        const qsizetype logged_before_next = general_log().size();
        inherit(next, dialog, choose_old_pc(), true);
        QCOMPARE(next.boxes().last().title, QStringLiteral("Inherited Backup History"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The backup that the inheritance starts runs to its end with the real engine.
        QTRY_VERIFY_WITH_TIMEOUT(get_last_backed_up().startsWith(QStringLiteral("You are backed up as of "))
                                     && get_last_backed_up() != BACKED_UP,
                                 BACKUP_TIMEOUT_MS);
        // Waited for as well, since the test's end destroys the window and with it the backup
        // thread.
        QTRY_VERIFY_WITH_TIMEOUT(general_log().mid(logged_before_next).contains(" INFO Maintenance requested\n"),
                                 BACKUP_TIMEOUT_MS);
    }
};

CORVANTIS_KEYRING_TEST_MAIN(TestServiceFaultsWindows)
#include "tst_servicefaults_windows.moc"
