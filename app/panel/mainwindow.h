#pragma once

#include "backup/backuppause.h"
#include "backup/backupservice.h"
#include "core/duetimer.h"
#include "panel/desktopnotices.h"
#include "panel/panelstatus.h"
#include "panel/passprogressview.h"
#include "restore/backupbrowsing.h"

#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

#include <memory>

namespace Ui {
class MainWindow;
}

class QShortcut;

namespace corvantis {

class SettingsDialog;
class SystemTrayIcon;
class TrayHostWatch;

// The control panel. It holds the backups (backup/backupservice.h) and watches them: when they
// tell of a change it applies what the refresh (PanelStatus) decided, it tells their notices, and
// it carries out what needs a person (a new sign-in, a full storage), logout and quit. It does not
// wake while nothing changes: news that comes together is applied once, a text that changes with
// time alone (a pause's end, the last backup's age) is refreshed when it is due, and while the
// window is hidden it follows only what the tray shows, its tool tip and the pause; it refreshes
// the rest, the running backup's bar too, when it is shown again.
//
// The tray icon comes with the window. While the desktop offers no tray (asked again whenever the
// desktop announces that its tray came or went, platform/trayhostwatch.h, so that a tray host that
// starts later takes over), the window itself offers what the tray menu would: pause, resume and
// quit beside its own restore and settings buttons; failure notices then go to the desktop's
// notification service, and with none to the window, which shows itself.
//
// It never ends the process itself: quit, a refused re-authentication and an exhausted quota end
// the main event loop with status 0, logout with APPLICATION_RESTART_CODE (core/programend.h, so
// that an ending during the first notice, before the main loop runs, is not lost), and the program
// stops what still runs afterwards. Settings, restore and the developer dialog open once at most:
// a second request raises the open one (ui/singledialog.h). Logout also removes the account
// password from the credential store, off the GUI thread. The window also holds the one backup open
// in the file manager (restore/backupbrowsing.h), shows it while it is and closes it on request.
// Destroying the window lets go of the backups and of that mount with it. GUI thread only.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(bool first_time = false, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Refreshes every text now, shown or hidden.
    void update_status();
    void toggle_backup();
    // Starts a backup unless one runs (the overdue notice offers it).
    void back_up_now();
    void stop_backup();
    void open_settings();
    // Acts on what the settings dialog says: a new language, a backup to stop or to start.
    void follow(SettingsDialog& dialog);
    void open_restore_files();
    void open_developer_dialog();
    void api_error();
    void space_limit();
    void logout();
    void quit_application();
    // From the tray: pauses the scheduled backups (and stops one that runs), or resumes them.
    void pause_backups_for(corvantis::PauseLength length);
    void resume_paused_backups();
    void retranslate();
    // Tells the person of a failure: through the tray where there is one, else through the desktop's
    // notification service, else in this window.
    void show_notice(const std::optional<FailureNotice>& notice);
    // The last resort: the notice in this window, which comes up.
    void show_notice_in_panel(const FailureNotice& notice);

    SystemTrayIcon* tray() const { return tray_; }
    BackupService& backups() { return backups_; }
    BackupBrowsing& browsing() { return browsing_; }
    // The line of the backup open in the file manager, with its Close button, for that state.
    void apply_browsing(BackupBrowsing::State state, const QString& shown_time);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void watch_backups();
    // What the backups told: refreshed once the news that came with it is in.
    void refresh_soon();
    // A shown panel refreshes everything, a hidden one only what its tray shows.
    void refresh();
    // What the panel shows now, with the timer set for the moment a text changes by itself.
    PanelView current_view();
    void apply(const PanelView& view);
    void apply_to_tray(const PanelView& view);
    // The running backup's bar and line, and the tray's tool tip with it.
    void show_progress(const PassProgress& progress);
    void apply_progress();
    // The panel's tool tip for the tray, with the running backup's line under it.
    void show_tray_tip();
    const QPixmap& progress_picture(PanelView::Picture picture) const;
    // Without a tray the panel carries the tray menu's controls itself.
    void follow_tray_presence();
    // As wide as the person made it, or wider when the contents need it; as tall as the contents
    // need, so that a notice or a row that went leaves no empty room.
    void fit_to_contents();
    void build_pause_menu();
    // The backup open in the file manager (restore/backupbrowsing.h): its line with Close, and
    // what the person is told of it (restore/browsingprompts.h).
    void watch_browsing();
    void show_browsing();

    std::unique_ptr<Ui::MainWindow> ui_;
    BackupService backups_;
    BackupBrowsing browsing_;
    PanelStatus status_;
    DesktopNotices desktop_notices_;
    std::optional<bool> tray_available_;
    std::optional<PanelView> shown_;
    QString tray_tip_;
    QTimer refresh_soon_;
    DueTimer texts_due_;
    TrayHostWatch* tray_host_ = nullptr;
    PassProgressView progress_shown_;
    SystemTrayIcon* tray_ = nullptr;
    QShortcut* developer_dialog_shortcut_ = nullptr;
    QPixmap arrow_;
    QPixmap check_;
    QPixmap warning_;
};

}  // namespace corvantis
