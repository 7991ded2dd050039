#pragma once

class QWidget;

namespace corvantis {

class BackupBrowsing;

// What the person meets of a backup browsed in the file manager (restore/backupbrowsing.h), for
// the window that holds the browsing: the folder handed to the file manager once it is there, a
// failure told, and, when closing found the folder still in use, the question whether to close it
// anyway. The boxes come over the window in front (the restore window, which asked), else over
// `owner`. GUI thread only; follows for as long as both live.
void follow_browsing(BackupBrowsing& browsing, QWidget* owner);

}  // namespace corvantis
