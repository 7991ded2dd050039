#pragma once

#include "engine/engineerroroutput.h"
#include "engine/storagewatch.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace corvantis {

// A running engine child whose standard output is read line by line while it runs.
//
// The object belongs to the thread that created it: that thread reads, asks for the exit and
// destroys it, and needs no event loop for any of that (every wait is a bounded blocking wait).
// terminate() alone may be called from any other thread: the child's process id is signalled
// under a lock that the reading thread also holds whenever the child could be reaped, so a
// termination never reaches a process id that the system has already handed to someone else.
// The owning thread's stop request (core/stoprequest.h) is obeyed like terminate(): a child is
// not started once it is made, and a child asked to end is killed when it has not ended within
// the grace time while the owner waits for it. Standard error is read through a StorageWatch
// while the owner reads or waits: a storage that refuses the credentials or stays unreachable
// ends the child the same way, and storage_failure() says why.
class EngineProcess {
public:
    // Starts the child at once. Standard error is appended to error_log_file, or goes to the
    // client's own standard error when none is given; either way only while the owner reads or
    // waits. A start failure is kept, not thrown.
    EngineProcess(const QStringList& command, const QProcessEnvironment& environment, const QString& error_log_file);
    // A child still running is asked to end and given ten seconds before it is killed.
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    const QStringList& command() const { return command_; }
    bool started() const { return started_; }
    QString start_error() const { return start_error_; }

    // The next line of standard output without its line end; the last line may lack one.
    // Blocks until a whole line is there or the output has ended; nothing at the end.
    std::optional<QByteArray> read_line();
    // The same line decoded in the system's own text encoding.
    std::optional<QString> read_text_line();

    // Whether the child has exited (or never started); never waits.
    bool has_exited();
    // The exit status once the child has exited, -1 for a child killed by a signal or one that
    // never started; nothing while it runs.
    std::optional<int> exit_code();
    // Waits for the exit and returns the exit status. A child asked to end that has not ended
    // within the grace time is killed.
    int wait();

    // Why the child was ended for its storage; nothing while the storage has not failed it.
    const std::optional<StorageFailure>& storage_failure() const { return error_output_.storage_failure(); }

    // Asks the child to end (SIGTERM, or the system's normal termination request). Safe from any
    // thread; a child that has already exited is left alone.
    void terminate();

private:
    // One bounded wait for output or exit, under the lock.
    void wait_for_output(int milliseconds);
    void wait_for_exit(int milliseconds);
    void note_state_locked();
    void watch_error_output_locked();
    void send_termination_locked();
    void kill_if_overdue_locked();
    void obey_stop_request();
    std::optional<QByteArray> take_line();

    QStringList command_;
    QProcess process_;
    bool started_ = false;
    QString start_error_;
    EngineErrorOutput error_output_;
    // The bytes of standard output handed out so far; owner thread only.
    qint64 output_taken_ = 0;

    QMutex mutex_;
    qint64 pid_ = 0;
    bool reaped_ = false;
    bool signalled_ = false;
    QDeadlineTimer kill_at_ = QDeadlineTimer::Forever;
    std::atomic<bool> termination_requested_{false};
};

}  // namespace corvantis
