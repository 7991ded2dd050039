#include "account/logindialog.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/keyring.h"
#include "core/paths.h"
#include "devservicefixture.h"
#include "keyringtestmain.h"
#include "scriptedinteraction.h"
#include "temphome.h"
#include "ui/loadingdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace corvantis;

namespace {

// Types into the dialog as a person would and presses Sign In; waits for the attempt's end.
void attempt(LoginDialog& dialog, const QString& login, const QString& password)
{
    auto* login_field = dialog.findChild<QLineEdit*>("login_line_edit");
    if (!login_field->isReadOnly())
        login_field->setText(login);
    dialog.findChild<QLineEdit*>("password_line_edit")->setText(password);
    auto* button = dialog.findChild<QPushButton*>("sign_in_button");
    emit button->pressed();
    QVERIFY(!button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
}

}  // namespace

class TestLoginDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        service_ = std::make_unique<test::DevService>();
        QVERIFY2(service_->start(), qPrintable(service_->error()));
        service_->apply_to_environment();
    }
    void cleanupTestCase() { service_.reset(); }

    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        config().reset(IniDocument());
        QVERIFY(initialize_core().ok());
        QVERIFY(save_password_in_keyring(QStringLiteral("stored earlier")).ok());
    }
    void cleanup() { home_.reset(); }

    void a_first_sign_in_fails_then_succeeds_and_stores_only_the_token()
    {
        test::ScriptedInteraction person;
        LoginDialog dialog;
        QVERIFY(dialog.findChild<QLabel*>("register_button")->isVisibleTo(&dialog));
        QVERIFY(dialog.findChild<QComboBox*>("language_combo_box")->isVisibleTo(&dialog));

        attempt(dialog, QStringLiteral("alice"), QStringLiteral("wrong"));
        QCOMPARE(person.boxes().size(), 1);
        QCOMPARE(person.boxes().first(),
                 (MessageBox{MessageBox::Icon::Warning, QStringLiteral("Sign In Failed"),
                             QStringLiteral("Invalid credentials."), false}));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.findChild<QLineEdit*>("password_line_edit")->text(), QStringLiteral("wrong"));
        QCOMPARE(config().get(key::AUTH_TOKEN), QString());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Sign In - Corvantis"));

        // White space around both fields is not part of them.
        attempt(dialog, QStringLiteral("  alice "), QStringLiteral("alice-password "));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.username(), QStringLiteral("alice"));
        QCOMPARE(dialog.password(), QStringLiteral("alice-password"));
        QVERIFY(!config().get(key::AUTH_TOKEN).isEmpty());
        QCOMPARE(config().get(key::USERNAME), QString());
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(QStringLiteral("stored earlier")));
    }

    void the_language_row_shows_only_before_the_set_up_and_a_choice_is_saved()
    {
        {
            LoginDialog first_run;
            first_run.findChild<QComboBox*>("language_combo_box")->setCurrentText(QStringLiteral("de"));
            QCOMPARE(config().get(key::LANGUAGE), QStringLiteral("de"));
            IniDocument on_disk;
            QVERIFY(on_disk.merge_file(CONFIG_PATH()));
            QCOMPARE(on_disk.get(key::LANGUAGE), std::optional<QString>(QStringLiteral("de")));
        }
        config().set(key::INITIALIZED, QStringLiteral("yes"));
        LoginDialog later;
        QVERIFY(!later.findChild<QComboBox*>("language_combo_box")->isVisibleTo(&later));
        QVERIFY(!later.findChild<QLabel*>("language_label")->isVisibleTo(&later));
        QCOMPARE(later.findChild<QComboBox*>("language_combo_box")->currentText(), QStringLiteral("de"));
    }

    void verify_password_shows_the_user_read_only_and_keeps_the_stored_password()
    {
        test::ScriptedInteraction person;
        person.handle_next_dialog([](QDialog& shown) {
            auto& dialog = static_cast<LoginDialog&>(shown);
            auto* login_field = dialog.findChild<QLineEdit*>("login_line_edit");
            [&] {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Verification Required"));
                QCOMPARE(dialog.findChild<QLabel*>("heading_label")->text(),
                         QStringLiteral("Enter your password to continue."));
                QCOMPARE(dialog.findChild<QPushButton*>("sign_in_button")->text(), QStringLiteral("Continue"));
                QVERIFY(!dialog.findChild<QLabel*>("register_button")->isVisibleTo(&dialog));
                QCOMPARE(login_field->text(), QStringLiteral("alice"));
                QVERIFY(login_field->isReadOnly());
                attempt(dialog, QString(), QStringLiteral("alice-password"));
            }();
            return dialog.result();
        });
        QVERIFY(verify_password(QStringLiteral("alice")));
        QCOMPARE(person.dialogs(), QStringList{QStringLiteral("LoginDialog")});
        QVERIFY(!config().get(key::AUTH_TOKEN).isEmpty());
        QCOMPARE(config().get(key::USERNAME), QString());
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(QStringLiteral("stored earlier")));
    }

    void reauth_user_stores_whoever_signs_in()
    {
        test::ScriptedInteraction person;
        person.handle_next_dialog([](QDialog& shown) {
            auto& dialog = static_cast<LoginDialog&>(shown);
            [&] {
                QVERIFY(!dialog.findChild<QLineEdit*>("login_line_edit")->isReadOnly());
                QCOMPARE(dialog.findChild<QLineEdit*>("login_line_edit")->text(), QString());
                attempt(dialog, QStringLiteral("Bob.Builder"), QStringLiteral("wrong"));
                QVERIFY2(!dialog.findChild<LoadingDialog*>()->isVisible(), "the busy notice is gone after a failure");
                attempt(dialog, QStringLiteral("Bob.Builder"), QStringLiteral("bob.builder-password"));
            }();
            return dialog.result();
        });
        QVERIFY(reauth_user());
        QCOMPARE(person.boxes().size(), 1);
        QCOMPARE(config().get(key::USERNAME), QStringLiteral("Bob.Builder"));
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(QStringLiteral("bob.builder-password")));
    }

    void closing_the_dialog_refuses_the_verification()
    {
        test::ScriptedInteraction person;
        QVERIFY(!reauth_user());
        QCOMPARE(config().get(key::USERNAME), QString());
    }

private:
    std::unique_ptr<test::DevService> service_;
    std::unique_ptr<test::TempHome> home_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
