#pragma once

#include "backup/backupthread.h"

#include <QList>
#include <QString>

namespace corvantis::test {

// What one pass of the backup cycle did, as its thread and the general log tell it.
struct CyclePass {
    bool ended = false;  // the pass came to its end within the time allowed
    QList<BackupThread::Outcome> outcomes;
    int completed = 0;
    int api_errors = 0;
    int space_limits = 0;
    QString log;  // what the general log gained during the pass

    bool ran_the_engine() const;
};

// Runs one pass of a backup thread started as "Backup Now" starts it, to its very end: with the
// schedule on "Manual" the thread's next pass only logs that it skips, which shows that the first
// has finished every step. The schedule must be "Manual" in the saved configuration. Ends the
// thread before it returns. Test thread only.
CyclePass run_backup_pass();

}  // namespace corvantis::test
