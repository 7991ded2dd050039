#pragma once

#include "panel/settingsvalues.h"

#include <QDialog>

#include <memory>

namespace Ui {
class SettingsDialog;
}

class QListWidget;

namespace corvantis {

class BackupInheritance;

// Where the person edits what is backed up and how: name, schedule, language, inclusions,
// exclusions and the engine's settings. Save writes them in one go, switches to the chosen
// language at once (language_changed tells the panel to follow) and sends the computer's name to
// the service; the dialog closes when the service has answered. When the configuration file cannot
// be written, Save says so and keeps the dialog open, and nothing is switched or sent. A folder or
// pattern that no list can keep (core/settinglist.h) is refused where it is added, with the reason.
// It also leads to restoring another
// computer of the account, to the password change, and (through a link that stays hidden) to
// inheriting another computer's backup history (panel/backupinheritance.h).
//
// It never reaches into the control panel: what the panel must do, it says through its signals,
// and the one backup browsing of the program (restore/backupbrowsing.h) is handed to it; without
// one, a restore window opened from here browses through one of the dialog's own, released with it.
// Every service call and every read of the credential store runs on a worker while the dialog
// shows a busy notice, so the heartbeat goes on meanwhile; answers that arrive after the dialog
// has gone are dropped. The list of computers arrives by itself and shows the restore link when
// there is another computer. GUI thread only; run modally.
class BackupBrowsing;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    void populate_settings();
    void inclusions_add();
    void inclusions_remove();
    void exclusions_add();
    void exclusions_remove();
    void restore_different_computer();
    // The backup browsing that a restore window opened from here uses.
    void share_browsing(BackupBrowsing& browsing) { browsing_ = &browsing; }
    void inherit_backup_history();
    void change_password();
    // Save.
    void accept() override;
    void retranslate();

signals:
    void language_changed();
    void backup_stop_needed();
    void backup_start_needed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsValues shown_values() const;
    static QStringList entries(const QListWidget& list);
    // Appends `entry` unless the list holds exactly that text already.
    static void append_unique(QListWidget& list, const QString& entry);
    void update_computer_name_online(const QString& computer_name);
    // The password check, then the choice among the account's other computers; nothing when the
    // person did not sign in or chose none.
    std::optional<qint64> verified_choice(const QString& heading);
    // Connects the inheritance's steps to the questions and notices of this dialog.
    void start_inheritance_flow();
    void confirm_inheritance(const QString& name);

    BackupBrowsing& browsing();

    std::unique_ptr<Ui::SettingsDialog> ui_;
    BackupInheritance* inheritance_ = nullptr;
    BackupBrowsing* browsing_ = nullptr;
    std::unique_ptr<BackupBrowsing> own_browsing_;
};

}  // namespace corvantis
