/*
 * Drives the sign-in dialog, and the two functions that open it for a verification or a new
 * sign-in, against a development service. The shared service starts once, while init() sets up a
 * new home, an emptied config and a known password in the keyring before a test. attempt() fills
 * in the fields, presses the button and waits; the tests then compare the dialog's result, the
 * message boxes caught by ScriptedInteraction, the config and the keyring. For services that
 * cannot be reached, a second service takes the first one's place for a while and the new lines of
 * the log are compared too.
 */
#include "account/logindialog.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/deployment.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "devservicefixture.h"
#include "keyringtestmain.h"
#include "scriptedinteraction.h"
#include "temphome.h"
#include "ui/loadingdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

using namespace corvantis;

namespace {

// Types into the dialog as a person would and presses Sign In; waits for the attempt's end.
void attempt(LoginDialog& dialog, const QString& login, const QString& password)
{
    auto* login_field = dialog.findChild<QLineEdit*>("login_line_edit");
    // A read-only field shows a user who is already known. The `login` argument is ignored then,
    // which is why the verification test can pass an empty one.
    if (!login_field->isReadOnly())
        login_field->setText(login);
    dialog.findChild<QLineEdit*>("password_line_edit")->setText(password);
    auto* button = dialog.findChild<QPushButton*>("sign_in_button");
    // The signal is emitted directly, so the dialog need not be on the screen to be used.
    emit button->pressed();
    // The button must be disabled by the time emit returns. Otherwise the wait below, which looks
    // for an enabled button, would end at once without the attempt's outcome. A check that fails
    // here returns from this helper alone; the calling test goes on.
    QVERIFY(!button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 30000);
}

// The general log's lines from `offset` on, without their time stamps.
QStringList log_messages_from(qsizetype offset)
{
    QStringList messages;
    // The offset is the size of an earlier read of the same log, so both count in the same unit.
    // section(' ', 2) drops the first two fields: "DAY TIME ERROR Login connection error." becomes
    // "ERROR Login connection error."
    for (const QString& line : read_text_file(get_logger().target()).mid(offset).split('\n', Qt::SkipEmptyParts))
        messages << line.section(' ', 2);
    return messages;
}

// Untrusted is a service that listens but shows a certificate the client cannot verify; Gone is
// one that was stopped, so that its address leads to nobody.
enum class Peer { Untrusted, Gone };

}  // namespace

// Lets the data table hold a Peer and QFETCH take it out again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Peer)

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
        // config() outlives a single test, so what the last one stored (a token, a language,
        // INITIALIZED) is dropped before the core is initialised in the new home.
        config().reset(IniDocument());
        QVERIFY(initialize_core().ok());
        // This known value tells a dialog that leaves the keyring alone from one that writes the
        // typed password into it.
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
        // Rejected is also the result of a QDialog that has not ended, so this says only that the
        // failed attempt did not accept it. The same dialog is used for the next try.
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
        // User name and password are only handed out through the dialog's getters. Storing them is
        // left to the caller, as the test of reauth_user() shows, so the config has no name and
        // the keyring keeps its value from init().
        QCOMPARE(config().get(key::USERNAME), QString());
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(QStringLiteral("stored earlier")));
    }

    // The right password, and a service that was not reached: nothing was judged, so nothing may
    // say that the password is wrong.
    void a_service_not_reached_is_named_never_a_wrong_password_data()
    {
        QTest::addColumn<Peer>("peer");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("logged");
        QTest::newRow("a certificate of an authority not trusted")
            << Peer::Untrusted
            << "The service could not be reached securely: its certificate could not be verified. Your password was "
               "not sent."
            << "ERROR The service could not be reached securely: SSL certificate problem: ";
        QTest::newRow("nobody listening")
            << Peer::Gone << "The service could not be reached. Check your internet connection and try again."
            << "ERROR Login connection error.";
    }
    void a_service_not_reached_is_named_never_a_wrong_password()
    {
        QFETCH(Peer, peer);
        QFETCH(QString, told);
        QFETCH(QString, logged);
        // The client trusts the usual authority alone, as an installed package trusts the system's.
        test::DevService stranger(test::DevService::default_accounts(), 60, test::DevService::Certificate::Stranger);
        QVERIFY2(stranger.start(), qPrintable(stranger.error()));
        // The service is started even for Gone, so that the address used below is one that was
        // really given out before it fell silent.
        if (peer == Peer::Gone)
            stranger.stop();
        qputenv("CORVANTIS_BASE_AUTH_URL", stranger.base_url().toUtf8());
        reload_deployment();
        // A failed check returns from the test early. The guard still applies the shared service's
        // settings then, so that the following tests do not talk to the stranger.
        const auto restored = qScopeGuard([this] { service_->apply_to_environment(); });
        // The log already has lines from init(); only what is added after this point is compared.
        const qsizetype logged_before = read_text_file(get_logger().target()).size();

        test::ScriptedInteraction person;
        LoginDialog dialog;
        attempt(dialog, QStringLiteral("alice"), QStringLiteral("alice-password"));
        QCOMPARE(person.boxes().size(), 1);
        QCOMPARE(person.boxes().first(),
                 (MessageBox{MessageBox::Icon::Warning, QStringLiteral("Sign In Failed"), told, false}));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.findChild<QLineEdit*>("password_line_edit")->text(), QStringLiteral("alice-password"));
        QCOMPARE(config().get(key::AUTH_TOKEN), QString());

        const QStringList messages = log_messages_from(logged_before);
        // filter() finds the text anywhere in a line, hence the extra startsWith(). Exactly one
        // match also shows that the cause is not logged twice.
        const QStringList named = messages.filter(logged);
        QVERIFY2(named.size() == 1 && named.first().startsWith(logged), qPrintable(messages.join('\n')));
        if (peer == Peer::Untrusted)
            QVERIFY2(named.first().contains(QLatin1String("CORVANTIS_CA_FILE")), qPrintable(named.first()));
        // This compares whole lines, so the general line must be there without any addition. For
        // Gone it is the very line counted above; for Untrusted it comes in addition to the one
        // naming the certificate.
        QVERIFY(messages.contains(QStringLiteral("ERROR Login connection error.")));
    }

    void the_language_row_shows_only_before_the_set_up_and_a_choice_is_saved()
    {
        {
            LoginDialog first_run;
            auto* language = first_run.findChild<QComboBox*>("language_combo_box");
            QCOMPARE(language->currentText(), QStringLiteral("English"));
            // The entry is looked up by its data, the language code, and not by the name shown, so
            // the order of the languages does not matter.
            language->setCurrentIndex(language->findData(QStringLiteral("de")));
            QCOMPARE(language->currentText(), QStringLiteral("Deutsch"));
            QCOMPARE(config().get(key::LANGUAGE), QStringLiteral("de"));
            // config() shows only the value in memory. Reading the file into an empty document
            // proves that the choice was written at once, without a sign-in.
            IniDocument on_disk;
            QVERIFY(on_disk.merge_file(CONFIG_PATH()));
            QCOMPARE(on_disk.get(key::LANGUAGE), std::optional<QString>(QStringLiteral("de")));
        }
        config().set(key::INITIALIZED, QStringLiteral("yes"));
        LoginDialog later;
        QVERIFY(!later.findChild<QComboBox*>("language_combo_box")->isVisibleTo(&later));
        QVERIFY(!later.findChild<QLabel*>("language_label")->isVisibleTo(&later));
        // The hidden box still stands on the saved language, so the choice of the first dialog has
        // reached the second through the config.
        QCOMPARE(later.findChild<QComboBox*>("language_combo_box")->currentData(), QVariant("de"));
    }

    void verify_password_shows_the_user_read_only_and_keeps_the_stored_password()
    {
        test::ScriptedInteraction person;
        // verify_password() makes its dialog itself and returns only whether it succeeded, so the
        // checks on the dialog have to be handed over before the call.
        person.handle_next_dialog([](QDialog& shown) {
            auto& dialog = static_cast<LoginDialog&>(shown);
            auto* login_field = dialog.findChild<QLineEdit*>("login_line_edit");
            // A failing QCOMPARE or QVERIFY executes a plain return, which does not compile in a
            // lambda that returns an int. The inner lambda returns nothing, and the handler gives
            // back the dialog's result even after a failed check.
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
        // The one box belongs to the wrong password; the second attempt must add none.
        QCOMPARE(person.boxes().size(), 1);
        // The name is stored as it was typed, capitals included.
        QCOMPARE(config().get(key::USERNAME), QStringLiteral("Bob.Builder"));
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(QStringLiteral("bob.builder-password")));
    }

    void closing_the_dialog_refuses_the_verification()
    {
        // No handler is registered, so nobody signs in and the dialog ends without being accepted.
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
