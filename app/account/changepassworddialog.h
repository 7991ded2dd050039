#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class ChangePasswordDialog;
}

namespace corvantis {

class LoadingDialog;

// Asks for the account's user name, its current password and the new one twice, and changes the
// password on a worker thread (account/changepasswordthread.h) while a busy notice shows. Accepted
// only after a successful change; a failed one says why in a box and keeps the fields as typed.
// It cannot be closed while the change runs, since the person must learn how it ended. Its texts
// stay English in every language. GUI thread only; the change runs on a ChangePasswordThread that
// deletes itself when done.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    // With a user name the login field shows it and cannot be edited.
    explicit ChangePasswordDialog(const std::optional<QString>& username = std::nullopt);
    ~ChangePasswordDialog() override;

    void change_password();
    using QDialog::accept;
    void accept(bool success, const QString& message);
    void reject() override;
    // While changing, the fields and the button are disabled and the busy notice shows.
    void set_changing(bool changing);

private:
    std::unique_ptr<Ui::ChangePasswordDialog> ui_;
    LoadingDialog* busy_ = nullptr;
    bool changing_ = false;
};

}  // namespace corvantis
