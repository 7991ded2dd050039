/*
 * Asks for a login and a password, has a LoginThread try them and closes as accepted only when the
 * outcome is SignedIn. One constructor serves plain sign-in and verification prompts alike, with
 * Options replacing texts and locking the login field; verify_password and reauth_user show such
 * prompts and turn the result into a bool. The button runs login, which disables the inputs and
 * starts the thread. Its attempt_finished signal leads to accept, which enables them again and
 * then either closes the dialog or explains the failure.
 */
#include "account/logindialog.h"

#include "account/loginthread.h"
#include "core/config.h"
#include "core/deployment.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/translator.h"
#include "core/worker.h"
#include "ui/interaction.h"
#include "ui/languagebox.h"
#include "ui/loadingdialog.h"
#include "ui/pixmap.h"
#include "ui/style.h"
#include "ui_logindialog.h"

#include <QIcon>

namespace corvantis {
namespace {

QString reauthenticating_text()
{
    return translate(QStringLiteral("LoginDialog"), QStringLiteral("Re-authenticating. This might take a moment..."));
}

}  // namespace

LoginDialog::LoginDialog()
    : LoginDialog(Options())
{
}

// default_title() can be called this early, in the initialiser list, because it reads no member.
LoginDialog::LoginDialog(const Options& options)
    : ui_(std::make_unique<Ui::LoginDialog>())
    , reauth_(options.reauth)
    , title_(options.title.value_or(default_title()))
{
    busy_ = new LoadingDialog(this, reauthenticating_text(), reauthenticating_text());
    ui_->setupUi(this);
    style::apply_look(*this);
    // Puts in the default texts, title included. The options further down overwrite some of them,
    // so this call has to stay ahead of those lines.
    retranslate();

    fill_language_box(*ui_->language_combo_box, config().get(key::LANGUAGE));
    // Connected only after the box is filled, so that filling it cannot set off on_language_select
    // and write the language back to the configuration.
    connect(ui_->language_combo_box, &QComboBox::currentIndexChanged, this, &LoginDialog::on_language_select);
    // After the first-time set-up the language is a setting of its own.
    if (config().initialized()) {
        ui_->language_combo_box->hide();
        ui_->language_label->hide();
    }

    setWindowIcon(QIcon(LOGO_PATH()));
    setWindowTitle(title_);
    ui_->logo_label->setPixmap(get_pixmap(LOGO_PATH(), 32, 32, devicePixelRatioF()));
    ui_->register_button->setVisible(options.show_register_button);
    // register_button is a label whose link has the bare target "#"; the page to open comes from
    // BASE_URL() when the link is activated.
    connect(ui_->register_button, &QLabel::linkActivated, this, [] { open_url(BASE_URL()); });
    connect(ui_->sign_in_button, &QPushButton::pressed, this, &LoginDialog::login);
    if (options.sign_in_button_text)
        ui_->sign_in_button->setText(*options.sign_in_button_text);
    if (options.heading)
        ui_->heading_label->setText(*options.heading);
    if (options.username) {
        ui_->login_line_edit->setText(*options.username);
        ui_->login_line_edit->setReadOnly(true);
        ui_->password_line_edit->setFocus();
    }
    get_logger().info(QStringLiteral("Login dialog displayed."));
}

LoginDialog::~LoginDialog() = default;

QString LoginDialog::default_title() const
{
    return translate(QStringLiteral("LoginDialog"), QStringLiteral("Sign In - Corvantis"));
}

void LoginDialog::login()
{
    // With the button disabled no second attempt can be started from it while this one runs.
    set_elements_enabled(false);
    if (reauth_)
        busy_->show();
    setWindowTitle(translate(QStringLiteral("LoginDialog"), QStringLiteral("Signing In. Please Wait...")));
    // Outer spaces are cut from the password as well as the login, so " abc " is tried as "abc".
    username_ = ui_->login_line_edit->text().trimmed();
    password_ = ui_->password_line_edit->text().trimmed();
    auto* attempt = new LoginThread(username_, password_, reauth_);
    connect(attempt, &LoginThread::attempt_finished, this, qOverload<SignInOutcome>(&LoginDialog::accept));
    start_worker(attempt);
}

void LoginDialog::accept(SignInOutcome outcome)
{
    // login replaced the title with its waiting text. title_ brings back the one this dialog was
    // opened with, which for a verification prompt is not the default.
    setWindowTitle(title_);
    if (reauth_)
        busy_->hide();
    set_elements_enabled(true);
    if (outcome != SignInOutcome::SignedIn) {
        tell_failure(outcome);
        get_logger().info(QStringLiteral("Login failed displayed"));
        // The dialog stays open with the inputs enabled, so the person can try again at once.
        return;
    }
    get_logger().info(QStringLiteral("Login succeded"));
    QDialog::accept();
}

void LoginDialog::tell_failure(SignInOutcome outcome)
{
    // A service that was not reached has judged no password: the person must not be sent to retype it.
    const QString title = translate(QStringLiteral("LoginDialog"), QStringLiteral("Sign In Failed"));
    switch (outcome) {
    case SignInOutcome::Unreachable:
        warn(this, title,
             translate(
                 QStringLiteral("LoginDialog"),
                 QStringLiteral("The service could not be reached. Check your internet connection and try again.")));
        return;
    case SignInOutcome::NotSecure:
        warn(
            this, title,
            translate(
                QStringLiteral("LoginDialog"),
                QStringLiteral(
                    "The service could not be reached securely: its certificate could not be verified. Your password was not sent.")));
        return;
    // accept does not call this for SignedIn, so the message below the switch is in effect the one
    // for Refused.
    case SignInOutcome::SignedIn:
    case SignInOutcome::Refused:
        break;
    }
    warn(this, QStringLiteral("Sign In Failed"), QStringLiteral("Invalid credentials."));
}

void LoginDialog::set_elements_enabled(bool value)
{
    ui_->login_line_edit->setEnabled(value);
    ui_->password_line_edit->setEnabled(value);
    ui_->sign_in_button->setEnabled(value);
}

// The order matters: the choice is stored, then the locale is renewed, and only then are the texts
// fetched again. Once the client is initialised the box is hidden.
void LoginDialog::on_language_select()
{
    config().set(key::LANGUAGE, chosen_language(*ui_->language_combo_box));
    update_locale();
    retranslate();
}

void LoginDialog::retranslate()
{
    setWindowTitle(default_title());
    ui_->language_label->setText(translate(QStringLiteral("LoginDialog"), QStringLiteral("Language")));
    ui_->heading_label->setText(translate(QStringLiteral("LoginDialog"), QStringLiteral("Sign in to your account.")));
    // The placeholders are set first, because the accessible names below are copied from them.
    ui_->login_line_edit->setPlaceholderText(translate(QStringLiteral("LoginDialog"), QStringLiteral("Login")));
    ui_->password_line_edit->setPlaceholderText(translate(QStringLiteral("LoginDialog"), QStringLiteral("Password")));
    // The fields carry no label of their own: a screen reader says what they show.
    ui_->login_line_edit->setAccessibleName(ui_->login_line_edit->placeholderText());
    ui_->password_line_edit->setAccessibleName(ui_->password_line_edit->placeholderText());
    ui_->sign_in_button->setText(translate(QStringLiteral("LoginDialog"), QStringLiteral("Sign In")));
    ui_->register_button->setText(translate(
        QStringLiteral("LoginDialog"),
        QStringLiteral("<a href=\"#\"><span style=\" color:#ffffff;\">Don't have an account yet?</span></a>")));
}

// With a user name the constructor fills the login field and makes it read-only; std::nullopt
// leaves the field as it is.
LoginDialog::Options LoginDialog::verification(bool reauth, const QString& heading, std::optional<QString> username)
{
    // These prompts stay English whatever the language.
    Options options;
    options.reauth = reauth;
    options.show_register_button = false;
    options.title = QStringLiteral("Verification Required");
    options.heading = heading;
    options.sign_in_button_text = QStringLiteral("Continue");
    options.username = std::move(username);
    return options;
}

// A refused password does not end the prompt, since accept then leaves the dialog open. False
// therefore means that it was closed without a successful sign-in.
bool verify_password(const QString& username, bool reauth)
{
    LoginDialog dialog(LoginDialog::verification(reauth, QStringLiteral("Enter your password to continue."), username));
    return exec_dialog(dialog) == QDialog::Accepted;
}

// Unlike verify_password this passes no user name, so the login has to be entered too, and it
// always asks for a re-authentication, with the busy notice showing during the attempt.
bool reauth_user()
{
    LoginDialog dialog(LoginDialog::verification(true, QStringLiteral("Please sign in to continue."), std::nullopt));
    return exec_dialog(dialog) == QDialog::Accepted;
}

}  // namespace corvantis
