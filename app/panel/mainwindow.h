#pragma once

#include "backup/backuppause.h"
#include "panel/desktopnotices.h"
#include "panel/failurenotices.h"
#include "panel/panelstatus.h"
#include "platform/machineconditions.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <memory>

namespace Ui {
class MainWindow;
}

class QShortcut;

namespace corvantis {

class BackupThread;
class ConditionsWatch;
class SettingsDialog;
class StatusThread;
class SystemTrayIcon;

// The control panel. It owns the once-a-second ticker and the backup thread, applies what the
// refresh (PanelStatus) decided, restarts a backup that makes no progress, and carries out the
// backup thread's reports, logout and quit.
//
// The tray icon comes with the window. While the desktop offers no tray (checked on every tick, so
// a tray host that starts later takes over), the window itself offers what the tray menu would:
// pause, resume and quit beside its own restore and settings buttons; failure notices then go to
// the desktop's notification service, and with none to the window, which shows itself.
//
// It never ends the process itself: quit, a refused re-authentication and an exhausted quota end
// the main event loop with status 0, logout with APPLICATION_RESTART_CODE (core/programend.h, so
// that an ending during the first notice, before the main loop runs, is not lost), and the program
// stops what still runs afterwards. Settings, restore and the developer dialog open once at most:
// a second request raises the open one (ui/singledialog.h). Logout also removes the account
// password from the credential store, off the GUI thread. Destroying the window asks both workers to stop and lets go
// of them: each deletes itself when it has finished, and the end of the program waits for it (core/worker.h). GUI
// thread only.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(bool first_time = false, QWidget* parent = nullptr);
    ~MainWindow() override;

    void update_status();
    void toggle_backup();
    // Starts a backup unless one runs (the overdue notice offers it).
    void back_up_now();
    void restart_backup();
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
    BackupThread* backup_thread() const { return backup_thread_; }

private:
    void launch_status_thread();
    // The network and power conditions, and the login manager's word of a wake, reach the backup
    // thread from here.
    void watch_conditions();
    void launch_backup_thread(bool force_run = false);
    void reset_backup_stuck_variables();
    // Lets go of the current backup thread: it is cancelled and deletes itself once it has ended.
    void release_backup_thread();
    void apply(const PanelView& view);
    const QPixmap& progress_picture(PanelView::Picture picture) const;
    // Without a tray the panel carries the tray menu's controls itself.
    void follow_tray_presence();
    void grow_to_fit();
    void build_pause_menu();

    std::unique_ptr<Ui::MainWindow> ui_;
    PanelStatus status_;
    FailureNotices failure_notices_;
    DesktopNotices desktop_notices_;
    std::optional<bool> tray_available_;
    std::optional<PanelView> shown_;
    QPointer<StatusThread> status_thread_;
    QPointer<ConditionsWatch> conditions_watch_;
    MachineConditions conditions_;
    BackupThread* backup_thread_ = nullptr;
    SystemTrayIcon* tray_ = nullptr;
    QShortcut* developer_dialog_shortcut_ = nullptr;
    QPixmap arrow_;
    QPixmap check_;
    QPixmap warning_;
};

}  // namespace corvantis
