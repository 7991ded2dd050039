#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class BackupStartedDialog;
}

namespace corvantis {

// Shown once, modally, after the first-time set-up: backing up has begun in the background and
// the window may be closed. GUI thread only.
class BackupStartedDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupStartedDialog(QWidget* parent = nullptr);
    ~BackupStartedDialog() override;

private:
    void retranslate();

    std::unique_ptr<Ui::BackupStartedDialog> ui_;
};

}  // namespace corvantis
