/*
 * Prepares engine children, words their start failures and waits for their end. The wait
 * alternates short blocking steps with draining standard error, and goes from a request to end to
 * a kill once the grace time is over.
 */
#include "engine/childprocess.h"

#include "core/stoprequest.h"
#include "platform/processflags.h"

#include <QDeadlineTimer>

#include <optional>

namespace corvantis {

void prepare_engine_child(QProcess& process, const QStringList& command, const QProcessEnvironment& environment)
{
    // An empty command gives an empty program name here rather than an access out of range.
    process.setProgram(command.value(0));
    process.setArguments(command.mid(1));
    process.setProcessEnvironment(environment);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NO_WINDOW; });
#endif
}

QString start_failure_text(const QStringList& command, const QProcess& process)
{
    return QStringLiteral("The backup engine could not be started (%1): %2")
        .arg(command.value(0), process.errorString());
}

QString stopped_before_start_text(const QStringList& command)
{
    return QStringLiteral("The backup engine was not started (%1): the work is being stopped").arg(command.value(0));
}

void wait_for_child_exit(QProcess& process, EngineErrorOutput& error_output)
{
    std::optional<QDeadlineTimer> kill_at;
    // The state is tested first because waitForFinished() also returns false for a process that is
    // no longer running.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(CHILD_WAIT_STEP_MS)) {
        // Standard output is kept in the process's buffer until the end.
        error_output.drain(process, process.bytesAvailable());
        // An engaged kill_at also marks that the request went out, so it is sent once and its
        // deadline is not pushed back.
        if (!kill_at && (stop_requested() || error_output.storage_failure())) {
#ifdef Q_OS_WIN
            // A console child has no window to receive the close message that terminate() sends.
            process.kill();
#else
            process.terminate();
#endif
            kill_at = QDeadlineTimer(CHILD_STOP_GRACE_MS);
        } else if (kill_at && kill_at->hasExpired()) {
            process.kill();
        }
    }
    // Output may arrive between the last drain and the exit, so the rest is read here.
    error_output.finish(process);
}

}  // namespace corvantis
