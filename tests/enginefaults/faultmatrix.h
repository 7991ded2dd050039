#pragma once

// What the engine and storage fault suites share besides their set-up (faultsuite.h): one backup
// pass started as "Backup Now" starts it, the processes below the test, and the scan for secrets
// that ends each suite. Test thread only; the failures are QtTest failures of the calling test.

#include "backup/backupthread.h"
#include "faultsuite.h"

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

namespace corvantis::test {

// Long enough for a pass of the real engine on a loaded machine; a pass that needs it is a hang.
constexpr int PASS_TIMEOUT_MS = 180000;

// One backup thread with a spy on each of its signals; cancelled and joined when the object ends.
// The pause after its pass is an hour, so exactly one pass runs.
struct BackupPass {
    BackupPass();
    ~BackupPass();
    BackupPass(const BackupPass&) = delete;
    BackupPass& operator=(const BackupPass&) = delete;

    QList<BackupThread::Outcome> outcomes() const;
    // Whether the pass reported its outcome and let go of its engine child within the time-out.
    bool wait_for_end();

    BackupThread thread;
    QSignalSpy completed;
    QSignalSpy api_errors;
    QSignalSpy space_limits;
    QSignalSpy ended;
};

// The end of the client's general log, to show when a pass goes wrong.
QString log_tail(const InitializedClient& client);
// The fault is gone: a pass with the real engine succeeds, adds a snapshot and leaves "Idle".
void verify_next_pass_succeeds(const InitializedClient& client);

// The whole file, or nothing when it cannot be read.
QByteArray file_content(const QString& path);
// The engine's error output of today's backups (its standard error goes there).
QString engine_log();

// The process ids of the running processes below this one whose command line holds `fragment`.
QList<qint64> descendants_with(const QByteArray& fragment);

// Ends a suite: fails the calling test for any secret of the suite that its watch finds, or when no
// command line of the program's children was seen.
void verify_no_secret_leaked(FaultSuite& suite);

// The title of the failure notice the control panel shows for these pass outcomes, in order, to a
// person who has just seen a backup succeed; "-" where it shows none.
QStringList notice_titles(const QList<BackupThread::Outcome>& outcomes);

}  // namespace corvantis::test
