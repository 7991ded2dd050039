#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class DeveloperDialog;
}

namespace corvantis {

// A maintenance window that no visible control leads to: unlock and prune this computer's
// repository, one at a time, each on its own worker thread while the dialog is disabled. It cannot
// be closed while a command runs, so no second command can start beside it; backup passes wait
// for the command meanwhile (engine/repositoryuse.h). Its texts are English in every language. Unlock tells only its
// success (a failure is logged); prune tells both. The threads delete themselves when done and are never destroyed
// while they run. GUI thread only.
class DeveloperDialog : public QDialog {
    Q_OBJECT
public:
    explicit DeveloperDialog(QWidget* parent = nullptr);
    ~DeveloperDialog() override;

    void unlock();
    void unlocked(bool success);
    void prune();
    void pruned(bool success);
    // Closes the dialog unless a command runs.
    void reject() override;

private:
    void set_busy(const QString& title);
    void set_idle();

    std::unique_ptr<Ui::DeveloperDialog> ui_;
    bool busy_ = false;
};

}  // namespace corvantis
