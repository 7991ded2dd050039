#pragma once

#include "account/signin.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class LoginDialog;
}

namespace corvantis {

class LoadingDialog;

// Asks for the account's user name and password and signs in on a worker thread. It serves the
// first sign-in (its user name and password then go on to the welcome dialog), the password check
// before a sensitive action, and the re-authentication after the service refused the stored
// token. Accepted only after a successful attempt; a failed one says why (refused, or the service
// not reached, or not securely) and keeps the fields.
// GUI thread only; the attempt runs on a LoginThread that deletes itself when done.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        bool reauth = false;
        bool show_register_button = true;
        std::optional<QString> title;
        std::optional<QString> heading;
        std::optional<QString> sign_in_button_text;
        std::optional<QString> username;
    };

    // The password check's and the re-authentication's form: no register link, English prompts.
    static Options verification(bool reauth, const QString& heading, std::optional<QString> username);

    explicit LoginDialog(const Options& options);
    LoginDialog();
    ~LoginDialog() override;

    // The trimmed fields of the latest attempt.
    QString username() const { return username_; }
    QString password() const { return password_; }

    void login();
    using QDialog::accept;
    void accept(corvantis::SignInOutcome outcome);
    void set_elements_enabled(bool value);
    void on_language_select();
    void retranslate();

private:
    QString default_title() const;
    void tell_failure(SignInOutcome outcome);

    std::unique_ptr<Ui::LoginDialog> ui_;
    LoadingDialog* busy_ = nullptr;
    const bool reauth_;
    const QString title_;
    QString username_;
    QString password_;
};

// The password check before a sensitive action: the user name shown read-only, only the password
// to type. True when the person signed in.
bool verify_password(const QString& username, bool reauth = false);
// Sign-in again after the service refused the stored token; whoever signs in becomes the stored
// user. True when the person signed in.
bool reauth_user();

}  // namespace corvantis
