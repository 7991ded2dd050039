#pragma once

#include "restore/backupbrowsing.h"

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class WelcomeDialog;
}

namespace corvantis {

class InitializeThread;

// The second step of the first run: greets the person (or welcomes back one who logged out here
// before), and on Start Backing Up runs the first-time set-up on its worker thread. Accepted when
// the set-up succeeded; after a failure the person is told and the dialog is rejected, which ends
// the program. A Restore Files link appears once the account's computers are known to exist.
// While the set-up runs the dialog cannot be closed: a set-up left halfway would leave a computer
// registered on the service without its repository.
// GUI thread only. The set-up runs on a worker (core/worker.h) that the dialog asks to stop when
// it goes first (the program is ended meanwhile). A backup browsed in the file manager from the
// restore window it opens is released when the dialog goes.
class WelcomeDialog : public QDialog {
    Q_OBJECT
public:
    WelcomeDialog(const QString& username, const QString& password, QWidget* parent = nullptr);
    ~WelcomeDialog() override;

    void initialize();
    // The look of the wait for the set-up: the dialog disabled, the wait named in its title and in
    // the window, a busy bar in place of the button.
    void show_initializing();
    void show_error_msg(const QString& msg);
    void restore_files();
    // Closes the dialog as rejected, except while the set-up runs.
    void reject() override;

private:
    void retranslate();

    std::unique_ptr<Ui::WelcomeDialog> ui_;
    const QString username_;
    const QString password_;
    QPointer<InitializeThread> initialize_thread_;
    BackupBrowsing browsing_;
    bool failed_ = false;
};

}  // namespace corvantis
