/*
 * Collects the login, the current password and the new one twice, hands them to a worker and shows
 * how the change ended. Pressing the button runs change_password, which locks the form through
 * set_changing and starts the thread. Its change_finished signal leads to the two-argument accept,
 * which unlocks the form and closes the dialog only on success.
 */
#include "account/changepassworddialog.h"

#include "account/changepasswordthread.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/worker.h"
#include "ui/interaction.h"
#include "ui/loadingdialog.h"
#include "ui_changepassworddialog.h"

#include <QIcon>

namespace corvantis {

ChangePasswordDialog::ChangePasswordDialog(const std::optional<QString>& username)
    : ui_(std::make_unique<Ui::ChangePasswordDialog>())
{
    ui_->setupUi(this);
    setWindowIcon(QIcon(LOGO_PATH()));
    busy_ = new LoadingDialog(this, QStringLiteral("Changing Password. Please Wait..."),
                              QStringLiteral("We're changing the password on your account and your backups. This "
                                             "might take a minute. Thanks for your patience :-)"));
    connect(ui_->change_password_button, &QPushButton::pressed, this, &ChangePasswordDialog::change_password);
    if (username) {
        ui_->login_line_edit->setText(*username);
        ui_->login_line_edit->setReadOnly(true);
        ui_->password_line_edit->setFocus();
    }
    get_logger().info(QStringLiteral("Change password dialog displayed."));
}

ChangePasswordDialog::~ChangePasswordDialog() = default;

void ChangePasswordDialog::change_password()
{
    set_changing(true);
    // Outer spaces are cut from all four fields, the passwords included, so " abc " goes on as
    // "abc". The two entries of the new password are passed on without being compared here.
    auto* change = new ChangePasswordThread(
        ui_->login_line_edit->text().trimmed(), ui_->password_line_edit->text().trimmed(),
        ui_->new_password_line_edit->text().trimmed(), ui_->confirm_new_password_line_edit->text().trimmed());
    // accept has several overloads, so qOverload has to name the one that takes the outcome.
    connect(change, &ChangePasswordThread::change_finished, this,
            qOverload<bool, const QString&>(&ChangePasswordDialog::accept));
    start_worker(change);
}

void ChangePasswordDialog::accept(bool success, const QString& message)
{
    // Comes before the boxes below, so the busy notice is gone when they open and the dialog can
    // be closed again.
    set_changing(false);
    if (!success) {
        warn(this, QStringLiteral("Change Password Failed"), message);
        get_logger().info(QStringLiteral("Change password failed displayed"));
        return;
    }
    get_logger().info(QStringLiteral("Changed password"));
    const QString changed = QStringLiteral("Password successfully changed.");
    inform(this, QStringLiteral("Password Changed"),
           message.isEmpty() ? changed : changed + QStringLiteral("\n\n") + message);
    QDialog::accept();
}

// Escape and the window's close button both arrive here in a QDialog, so this one test keeps the
// dialog open during a change.
void ChangePasswordDialog::reject()
{
    if (!changing_)
        QDialog::reject();
}

void ChangePasswordDialog::set_changing(bool changing)
{
    changing_ = changing;
    ui_->login_line_edit->setEnabled(!changing);
    ui_->password_line_edit->setEnabled(!changing);
    ui_->new_password_line_edit->setEnabled(!changing);
    ui_->confirm_new_password_line_edit->setEnabled(!changing);
    ui_->change_password_button->setEnabled(!changing);
    busy_->setVisible(changing);
}

}  // namespace corvantis
