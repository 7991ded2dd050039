/*
 * Runs one engine child and hands its standard output to the owner line by line. Between lines the
 * owner makes short waits under mutex_, and each of them also sends a pending request to end,
 * kills an overdue child, notes an exit and reads standard error. reaped_ is checked under the
 * same mutex before the process id is signalled. A request to end goes out once and starts the
 * grace time, after which a later wait kills the child.
 */
#include "engine/engineprocess.h"

#include "core/stoprequest.h"
#include "engine/childprocess.h"

#include <QMutexLocker>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#include <sys/types.h>
#endif

namespace corvantis {
namespace {

QByteArray without_line_end(QByteArray line)
{
    // The order matters: in "ok\r\n" the \r is at the end only once the \n is gone.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

}  // namespace

EngineProcess::EngineProcess(const QStringList& command, const QProcessEnvironment& environment,
                             const QString& error_log_file)
    : command_(command)
    , error_output_(error_log_file.isEmpty() ? EngineErrorOutput::Destination::ClientError
                                             : EngineErrorOutput::Destination::LogFile,
                    error_log_file)
{
    if (stop_requested()) {
        start_error_ = stopped_before_start_text(command);
        // No child exists, so the object counts as ended and no signal is ever sent for it.
        reaped_ = true;
        return;
    }
    prepare_engine_child(process_, command, environment);
    process_.start();
    started_ = process_.waitForStarted(-1);
    QMutexLocker lock(&mutex_);
    if (started_) {
        pid_ = process_.processId();
        // A very short run may already be over when the start is reported; noting it now keeps its
        // old process id from being signalled.
        note_state_locked();
    } else {
        start_error_ = start_failure_text(command, process_);
        reaped_ = true;
    }
}

EngineProcess::~EngineProcess()
{
    if (!started_)
        return;
    QMutexLocker lock(&mutex_);
    if (reaped_)
        return;
    // A child still running is asked to end first, so that the engine can release its repository
    // lock; only one that does not end in time is killed.
    send_termination_locked();
    if (!process_.waitForFinished(CHILD_STOP_GRACE_MS)) {
        process_.kill();
        process_.waitForFinished(-1);
    }
    reaped_ = true;
    error_output_.finish(process_);
}

void EngineProcess::note_state_locked()
{
    if (process_.state() == QProcess::NotRunning)
        reaped_ = true;
}

void EngineProcess::send_termination_locked()
{
    // The caller holds mutex_. A repeated request returns here, so the grace time runs from the
    // first one and is not extended.
    if (signalled_ || reaped_ || pid_ <= 0)
        return;
    signalled_ = true;
    kill_at_ = QDeadlineTimer(CHILD_STOP_GRACE_MS);
#ifdef Q_OS_WIN
    if (HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid_))) {
        TerminateProcess(handle, 1);
        CloseHandle(handle);
    }
#else
    ::kill(static_cast<pid_t>(pid_), SIGTERM);
#endif
}

void EngineProcess::wait_for_output(int milliseconds)
{
    QMutexLocker lock(&mutex_);
    // A terminate() that keeps losing the lock to this loop is served from here instead.
    if (termination_requested_.load())
        send_termination_locked();
    kill_if_overdue_locked();
    if (!reaped_)
        process_.waitForReadyRead(milliseconds);
    // The state is noted before standard error is read, because reaped_ decides between a plain
    // drain and the closing finish().
    note_state_locked();
    watch_error_output_locked();
}

void EngineProcess::wait_for_exit(int milliseconds)
{
    QMutexLocker lock(&mutex_);
    if (termination_requested_.load())
        send_termination_locked();
    kill_if_overdue_locked();
    if (!reaped_)
        process_.waitForFinished(milliseconds);
    note_state_locked();
    watch_error_output_locked();
}

void EngineProcess::watch_error_output_locked()
{
    // Bytes waiting in the QProcess buffer count as taken too: 300 handed out and 200 waiting make
    // 500.
    if (reaped_)
        error_output_.finish(process_);
    else
        error_output_.drain(process_, output_taken_ + process_.bytesAvailable());
    // Against a storage that refuses or has gone the engine keeps retrying for many minutes.
    if (error_output_.storage_failure()) {
        termination_requested_.store(true);
        send_termination_locked();
    }
}

void EngineProcess::kill_if_overdue_locked()
{
    // kill_at_ starts as Forever, which does not expire, so a child that was not asked to end is
    // not killed here.
    if (!reaped_ && kill_at_.hasExpired())
        process_.kill();
}

void EngineProcess::obey_stop_request()
{
    if (stop_requested())
        termination_requested_.store(true);
}

std::optional<QByteArray> EngineProcess::take_line()
{
    if (!process_.canReadLine())
        return std::nullopt;
    QByteArray line = process_.readLine();
    // Counted before the line end is cut off, as the child wrote those bytes too.
    output_taken_ += line.size();
    return without_line_end(std::move(line));
}

std::optional<QByteArray> EngineProcess::read_line()
{
    if (!started_)
        return std::nullopt;
    for (;;) {
        // Buffered lines go first, even after the exit. A child that printed "a\nb" and ended
        // gives "a", then "b", then nothing.
        if (auto line = take_line())
            return line;
        bool exited = false;
        {
            QMutexLocker lock(&mutex_);
            // Once the child has started, reaped_ changes only in the owner's own waits. When it
            // is seen here, take_line() has therefore already looked at the complete output and
            // found no whole line left.
            exited = reaped_;
        }
        if (exited) {
            // The child is gone and its output fully collected: hand out the unterminated rest.
            if (process_.bytesAvailable() > 0)
                return without_line_end(process_.readAll());
            return std::nullopt;
        }
        obey_stop_request();
        wait_for_output(CHILD_WAIT_STEP_MS);
    }
}

std::optional<QString> EngineProcess::read_text_line()
{
    const std::optional<QByteArray> line = read_line();
    if (!line)
        return std::nullopt;
    return QString::fromLocal8Bit(*line);
}

bool EngineProcess::has_exited()
{
    if (!started_)
        return true;
    // A wait of zero lets QProcess notice an exit that has already happened, and reads standard
    // error on the way.
    wait_for_exit(0);
    QMutexLocker lock(&mutex_);
    return reaped_;
}

std::optional<int> EngineProcess::exit_code()
{
    if (!started_)
        return -1;
    if (!has_exited())
        return std::nullopt;
    // QProcess gives a valid exit code only after a normal exit, so a crash is reported as -1.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

int EngineProcess::wait()
{
    while (!has_exited()) {
        obey_stop_request();
        wait_for_exit(CHILD_WAIT_STEP_MS);
    }
    // has_exited() was true, so a value is there; for a child that never started it is -1.
    return *exit_code();
}

void EngineProcess::terminate()
{
    // Set before waiting for the lock, so that the owner's next wait can send the request while
    // this thread is still queued.
    termination_requested_.store(true);
    QMutexLocker lock(&mutex_);
    send_termination_locked();
}

}  // namespace corvantis
