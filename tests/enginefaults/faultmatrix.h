#pragma once

// What the engine and storage fault suites share: one backup pass started as "Backup Now" starts
// it, the processes below the test, and the watch over everything a suite's run leaves behind, so
// that each suite ends with a scan for secrets. Test thread only; the failures are QtTest failures
// of the calling test.

#include "backup/backupthread.h"
#include "reportrecorder.h"
#include "secretscan.h"

#include <QByteArray>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

namespace corvantis::test {

class DevService;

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

// The whole file, or nothing when it cannot be read.
QByteArray file_content(const QString& path);
// The engine's error output of today's backups (its standard error goes there).
QString engine_log();

// The process ids of the running processes below this one whose command line holds `fragment`.
QList<qint64> descendants_with(const QByteArray& fragment);

// Sends one of the process's descriptors (1 or 2, which children inherit) into a temporary file
// for the life of the object; at its end the text goes on to the real descriptor, so that nothing
// the test itself prints is lost.
class DescriptorCapture {
public:
    explicit DescriptorCapture(int descriptor);
    ~DescriptorCapture();
    DescriptorCapture(const DescriptorCapture&) = delete;
    DescriptorCapture& operator=(const DescriptorCapture&) = delete;

    QByteArray text();

private:
    int descriptor_;
    QTemporaryFile file_;
    int saved_ = -1;
};

// Lives through a suite: sees every command line below the test, receives the error reports and
// keeps the standard output and error of each test function (capture_begin in init, capture_end
// in cleanup).
class SuiteWitness {
public:
    void capture_begin();
    void capture_end();
    // Every error report received so far, as ReportRecorder gives it.
    QStringList reports() { return reports_.reports(); }

    // Scans the home folder (everything but config.ini, which keeps the access token by design),
    // the captured output and error, the command lines the program started and the reports for the
    // account password, the access token, the service's built-in token and the storage keys of
    // the computer record. Adds a failure for each hit.
    void verify_no_secret_leaked(DevService& service, const QString& password, qint64 computer_id);

private:
    CommandLineWatcher command_lines_;
    ReportRecorder reports_;
    std::unique_ptr<DescriptorCapture> output_capture_;
    std::unique_ptr<DescriptorCapture> error_capture_;
    QByteArray output_;
    QByteArray error_;
};

// The title of the failure notice the control panel shows for these pass outcomes, in order, to a
// person who has just seen a backup succeed; "-" where it shows none.
QStringList notice_titles(const QList<BackupThread::Outcome>& outcomes);

}  // namespace corvantis::test
