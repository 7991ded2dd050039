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
    // Backups are paused from the tray: the tray offers to resume them.
    bool paused = false;
    // The tray icon's tool tip: the program's name over the last-backed-up text.
    QString tray_tip;

    bool operator==(const PanelView&) const = default;
};

// The control panel's refresh whenever the backups tell of a change (backup/backupservice.h),
// without the window: re-reads the configuration and the status files (only those that changed on
// disk) and decides every text and picture, and when the texts would next change with time alone
// (the end of a pause, the day it ends on, the last backup's age in days). GUI thread only;
// failures are not possible: a missing or unreadable status file shows as empty text.
class PanelStatus {
public:
    PanelStatus();

    PanelView refresh(bool backup_running);
    // After a refresh: the moment from which the same refresh would decide other texts, though no
    // file changed; nothing when only a write can change them.
    std::optional<QDateTime> next_change() const { return next_change_; }

private:
    ChangedFile config_file_;
    ChangedFile last_backed_up_;
    ChangedFile selected_files_;
    ChangedFile current_status_;
    ChangedFile not_found_;
    std::optional<QDateTime> next_change_;
};

}  // namespace corvantis
