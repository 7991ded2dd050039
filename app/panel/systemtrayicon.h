#pragma once

#include "backup/backuppause.h"

#include <QSystemTrayIcon>
#include <QTimer>

class QAction;
class QMenu;

namespace corvantis {

// The program's presence in the tray: a menu that opens the control panel, the restore, the
// settings and the help page, pauses backups (and resumes them from its top level while paused),
// shows the version and quits. A double click opens the control panel; a single click opens the
// menu after a short wait on Windows (a double click stops that wait), the control panel on Linux,
// and nothing on macOS, whose menu bar opens the menu itself. The entries that belong to the control panel are signals
// the window acts on. It also shows the failure notices; clicking one opens the control panel. The icon is chosen once,
// from the desktop's theme at construction. GUI thread only.
class SystemTrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QWidget* main_window);
    ~SystemTrayIcon() override;

    void show_main_window();
    void on_tray_activated(QSystemTrayIcon::ActivationReason reason);
    // Rebuilds the menu in the current language.
    void retranslate();
    // Offers "Resume backups" at the menu's top level while paused.
    void set_paused(bool paused);
    // A notice that offers to back up now asks for that when clicked; any other opens the control panel.
    void show_failure_notice(const QString& title, const QString& message, bool offers_backup = false);

signals:
    void restore_files_requested();
    void settings_requested();
    void pause_requested(corvantis::PauseLength length);
    void resume_requested();
    void quit_requested();
    void backup_now_requested();

private:
    void initialize_context_menu();
    void add_menu_items();
    void add_pause_menu();
    void show_context_menu_at_cursor();

    QWidget* main_window_;
    QMenu* menu_ = nullptr;
    QTimer click_timer_{this};
    bool paused_ = false;
    bool notice_offers_backup_ = false;
    QMenu* pause_menu_ = nullptr;
    QAction* resume_action_ = nullptr;
};

}  // namespace corvantis
