/*
 * Drives the password change dialog as a person would, against a signed-in home whose account is
 * alice, and checks the form, a refused change and a successful one. The tests reach the widgets
 * by object name; fill_and_press() starts the change and wait_for_the_end() runs the event loop
 * until the button is enabled again. Only then are the recorded message boxes and the dialog's
 * result final. The success test also looks at the time in between, when the form is locked.
 */
#include "account/changepassworddialog.h"
#include "core/config.h"
#include "core/keyring.h"
#include "keyringtestmain.h"
#include "scriptedinteraction.h"
#include "service/api.h"
#include "signedinhome.h"
#include "ui/loadingdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace corvantis;

namespace {

// The order is relied on: texts and placeholders are matched to the fields by index, and index 0
// is the login, the one field shown in clear and possibly locked.
const QStringList FIELDS{QStringLiteral("login_line_edit"), QStringLiteral("password_line_edit"),
                         QStringLiteral("new_password_line_edit"), QStringLiteral("confirm_new_password_line_edit")};

// The name must belong to an existing line edit of the dialog: findChild() gives null otherwise,
// and callers use the result directly.
QLineEdit* field(ChangePasswordDialog& dialog, const QString& name)
{
    return dialog.findChild<QLineEdit*>(name);
}

// Fills in the fields that can be edited, as a person would, and presses Change Password.
void fill_and_press(ChangePasswordDialog& dialog, const QStringList& texts)
{
    // A locked field still needs its entry in texts, or the later ones would shift. For a dialog
    // opened for alice, entry 0 is skipped.
    for (int i = 0; i < FIELDS.size(); ++i) {
        if (!field(dialog, FIELDS.at(i))->isReadOnly())
            field(dialog, FIELDS.at(i))->setText(texts.at(i));
    }
    // Emitting the signal needs no visible window or mouse position, and the dialog's handler has
    // run when this call returns.
    emit dialog.findChild<QPushButton*>("change_password_button")->pressed();
}

// The enabled button stands for the end of the change, so call this after fill_and_press(); before
// it, the condition already holds. A timeout leaves this helper only, and the calling test goes
// on.
void wait_for_the_end(ChangePasswordDialog& dialog)
{
    QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QPushButton*>("change_password_button")->isEnabled(), 60000);
}

}  // namespace

class TestChangePasswordDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row, and skips that test when a check here
    // fails.
    void init()
    {
        home_ = std::make_unique<test::SignedInHome>(QStringLiteral("alice"));
        QVERIFY2(home_->ready(), qPrintable(home_->error()));
        config().set(key::USERNAME, QStringLiteral("alice"));
        QVERIFY(save_password_in_keyring(QStringLiteral("alice-password")).ok());
    }
    // Without this, the next init() would build its new home while the old one still existed, as
    // the assignment destroys the old one last.
    void cleanup() { home_.reset(); }

    void the_form_is_plain_and_english()
    {
        ChangePasswordDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Password - Corvantis"));
        QVERIFY(dialog.isModal());
        QVERIFY(!dialog.windowIcon().isNull());
        QCOMPARE(dialog.minimumSize(), QSize(300, 250));
        QCOMPARE(dialog.styleSheet(), QString());
        QCOMPARE(dialog.findChild<QLabel*>("heading_label")->text(), QStringLiteral("Change Your Password"));
        const QStringList placeholders{QStringLiteral("Login"), QStringLiteral("Password"),
                                       QStringLiteral("New Password"), QStringLiteral("Confirm New Password")};
        for (int i = 0; i < FIELDS.size(); ++i) {
            QCOMPARE(field(dialog, FIELDS.at(i))->placeholderText(), placeholders.at(i));
            QCOMPARE(field(dialog, FIELDS.at(i))->echoMode(), i == 0 ? QLineEdit::Normal : QLineEdit::Password);
        }
        QCOMPARE(dialog.findChild<QPushButton*>("change_password_button")->text(), QStringLiteral("Change Password"));
    }

    void the_login_field_is_locked_only_with_a_user_name_data()
    {
        QTest::addColumn<std::optional<QString>>("username");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("read_only");
        QTest::newRow("given") << std::optional<QString>(QStringLiteral("alice")) << "alice" << true;
        QTest::newRow("none") << std::optional<QString>() << "" << false;
    }
    void the_login_field_is_locked_only_with_a_user_name()
    {
        QFETCH(std::optional<QString>, username);
        QFETCH(QString, shown);
        QFETCH(bool, read_only);
        ChangePasswordDialog dialog(username);
        QCOMPARE(field(dialog, FIELDS.first())->text(), shown);
        QCOMPARE(field(dialog, FIELDS.first())->isReadOnly(), read_only);
    }

    void a_failure_is_shown_and_the_dialog_stays_open_as_it_was()
    {
        test::ScriptedInteraction person;
        ChangePasswordDialog dialog(QStringLiteral("alice"));
        // The login is locked, so its entry is unused. The new passwords differ in one character,
        // the letter o against a zero.
        const QStringList typed{QString(), QStringLiteral("alice-password"), QStringLiteral("next one"),
                                QStringLiteral("next 0ne")};
        fill_and_press(dialog, typed);
        wait_for_the_end(dialog);
        QCOMPARE(person.boxes(),
                 (QList<MessageBox>{{MessageBox::Icon::Warning, QStringLiteral("Change Password Failed"),
                                     QStringLiteral("New passwords do not match."), false}}));
        // Rejected is also the value a dialog starts with, so this shows that the failure did not
        // accept it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.findChild<LoadingDialog*>()->isVisible());
        for (int i = 1; i < FIELDS.size(); ++i) {
            QVERIFY(field(dialog, FIELDS.at(i))->isEnabled());
            QCOMPARE(field(dialog, FIELDS.at(i))->text(), typed.at(i));
        }
        QCOMPARE(field(dialog, FIELDS.first())->text(), QStringLiteral("alice"));
    }

    void the_busy_notice_shows_while_the_change_runs_and_success_accepts()
    {
        test::ScriptedInteraction person;
        ChangePasswordDialog dialog;
        // The check after reject() needs a dialog that was visible beforehand.
        dialog.show();
        // Without a user name the login can be edited. The spaces around it and around the new
        // password must be dropped before use: " brand new " has to match "brand new".
        fill_and_press(dialog,
                       {QStringLiteral(" alice "), QStringLiteral("alice-password"), QStringLiteral(" brand new "),
                        QStringLiteral("brand new")});
        // The thread's answer is queued to this thread, so nothing has ended before the event loop runs.
        auto* busy = dialog.findChild<LoadingDialog*>();
        QVERIFY(busy->isVisible());
        QCOMPARE(busy->windowTitle(), QStringLiteral("Changing Password. Please Wait..."));
        QCOMPARE(busy->findChild<QLabel*>("message_label")->text(),
                 QStringLiteral("We're changing the password on your account and your backups. This might take a "
                                "minute. Thanks for your patience :-)"));
        for (const QString& name : FIELDS)
            QVERIFY(!field(dialog, name)->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton*>("change_password_button")->isEnabled());
        // Escape takes this path too; it must not close the dialog under a running change.
        dialog.reject();
        QVERIFY2(dialog.isVisible(), "the dialog stays while the change runs");

        wait_for_the_end(dialog);
        QVERIFY(!busy->isVisible());
        QCOMPARE(person.boxes(),
                 (QList<MessageBox>{{MessageBox::Icon::Information, QStringLiteral("Password Changed"),
                                     QStringLiteral("Password successfully changed."), false}}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Asks the service itself, with the password as it is without the spaces.
        QVERIFY(login(QStringLiteral("alice"), QStringLiteral("brand new")));
    }

private:
    std::unique_ptr<test::SignedInHome> home_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestChangePasswordDialog)
#include "tst_changepassworddialog.moc"
