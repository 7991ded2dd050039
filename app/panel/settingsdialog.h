#pragma once

#include "panel/settingsvalues.h"

#include <QDialog>

#include <memory>

namespace Ui {
class SettingsDialog;
}

class QListWidget;

namespace corvantis {

class MainWindow;

// Where the person edits what is backed up and how: name, schedule, language, inclusions,
// exclusions and the engine's settings. Save writes them in one go, switches the control panel and
// the tray to the chosen language at once and sends the computer's name to the service. It also
// leads to restoring another computer of the account, to the password change, and (through a link
// that stays hidden) to inheriting another computer's backup history.
//
// Every service call runs on a worker thread while the dialog shows a busy notice, so the control
// panel's heartbeat goes on meanwhile; the list of computers arrives by itself and shows the
// restore link when there is another computer. GUI thread only; run modally.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(MainWindow* main_window);
    ~SettingsDialog() override;

    void populate_settings();
    void inclusions_add();
    void inclusions_remove();
    void exclusions_add();
    void exclusions_remove();
    void restore_different_computer();
    void inherit_backup_history();
    void change_password();
    // Save.
    void accept() override;
    void update_computer_name_online(const QString& computer_name);
    void retranslateUi();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsValues shown_values() const;
    static QStringList entries(const QListWidget& list);
    // Appends `entry` unless the list holds exactly that text already.
    static void append_unique(QListWidget& list, const QString& entry);
    // The password check and the account password from the credential store; nothing when the
    // person did not sign in.
    std::optional<QString> verified_password();

    std::unique_ptr<Ui::SettingsDialog> ui_;
    MainWindow* main_window_;
};

}  // namespace corvantis
