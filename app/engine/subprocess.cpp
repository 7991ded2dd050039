/*
 * Runs an engine command either to its end on the calling thread or as a live child handed to the
 * caller. The blocking path refuses to start once a stop is requested, then waits for the child's
 * exit and gathers what is known of it into a FinishedRun. Failures travel in that result: a
 * command that never ran carries start_error, one that ended carries its exit code and any storage
 * failure.
 */
#include "engine/subprocess.h"

#include "core/stoprequest.h"
#include "engine/childprocess.h"

#include <QProcess>

namespace corvantis {
namespace {

FinishedRun run_to_end(const QStringList& command, const QProcessEnvironment& environment,
                       const SubprocessOptions& options)
{
    FinishedRun run;
    run.command = command;
    if (stop_requested()) {
        run.start_error = stopped_before_start_text(command);
        return run;
    }
    QProcess process;
    prepare_engine_child(process, command, environment);
    // Standard error always comes through the client, which watches it for a failing storage.
    process.setProcessChannelMode(options.capture_output ? QProcess::SeparateChannels
                                                         : QProcess::ForwardedOutputChannel);
    process.start();
    // A negative timeout waits without limit, so false means a failed start, not a slow one.
    if (!process.waitForStarted(-1)) {
        run.start_error = start_failure_text(command, process);
        return run;
    }
    run.started = true;
    EngineErrorOutput error_output(options.capture_error ? EngineErrorOutput::Destination::Kept
                                                         : EngineErrorOutput::Destination::ClientError);
    wait_for_child_exit(process, error_output);
    // QProcess's exit code means nothing after a crash or a kill, so -1 stands for an abnormal
    // end.
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.storage_failure = error_output.storage_failure();
    if (options.capture_output)
        run.standard_output = process.readAllStandardOutput();
    run.standard_error = error_output.kept();
    return run;
}

}  // namespace

SubprocessResult _run_command_as_subprocess(const QStringList& command, const QProcessEnvironment& environment,
                                            SubprocessType subprocess_type, const SubprocessOptions& options)
{
    if (subprocess_type == SubprocessType::Pipe)
        return std::make_unique<EngineProcess>(command, environment, options.error_log_file);
    return run_to_end(command, environment, options);
}

}  // namespace corvantis
