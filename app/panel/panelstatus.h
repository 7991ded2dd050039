#pragma once

#include "core/changedfile.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace corvantis {

// What the control panel shows after one refresh. The window applies it and nothing more.
struct PanelView {
    // Check: the last backup found everything chosen; Warning: it left chosen folders out.
    enum class Picture { Check, Warning, Arrow };

    QString last_backed_up;
    QString selected_files;
    QString schedule;
    // While no backup runs, with a second line telling the last backup's age once it is overdue
    // (panel/backupage.h).
    QString current_status;
    // Rich text: the account name as a link to the storage's sign-in page.
    QString account_link;
    QString backup_button;
    Picture progress = Picture::Check;
    // The running backup showed no progress for too long while the computer was awake, and must be
    // stopped: time asleep does not count, since the engine carries on after a wake by itself.
    bool restart_needed = false;
    // Backups are paused from the tray: the tray offers to resume them.
    bool paused = false;
    // The tray icon's tool tip: the program's name over the last-backed-up text.
    QString tray_tip;

    bool operator==(const PanelView&) const = default;
};

// The control panel's once-a-second refresh, without the window: re-reads the configuration and
// the status files (only those that changed on disk), writes the heartbeat, watches the
// selected-files text for a backup that makes no progress, and decides every text and picture.
// GUI thread only (it owns the heartbeat); failures are not possible: a missing or unreadable
// status file shows as empty text.
class PanelStatus {
public:
    PanelStatus();

    PanelView refresh(bool backup_running);
    // Starts the no-progress clock over: the next refresh counts from its own moment.
    void reset_stuck_clock();

private:
    bool backup_stuck() const;

    ChangedFile config_file_;
    ChangedFile last_backed_up_;
    ChangedFile selected_files_;
    ChangedFile current_status_;
    ChangedFile not_found_;
    std::optional<QString> last_selected_files_;
    // On the clock of time awake (core/clock.h).
    std::optional<std::chrono::milliseconds> selected_files_updated_at_;
};

}  // namespace corvantis
