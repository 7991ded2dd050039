#include "engine/subprocess.h"

#include "core/stoprequest.h"
#include "engine/childprocess.h"

#include <QProcess>

namespace corvantis {
namespace {

QProcess::ProcessChannelMode channel_mode(const SubprocessOptions& options)
{
    if (options.capture_output && options.capture_error)
        return QProcess::SeparateChannels;
    if (options.capture_output)
        return QProcess::ForwardedErrorChannel;
    if (options.capture_error)
        return QProcess::ForwardedOutputChannel;
    return QProcess::ForwardedChannels;
}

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
    process.setProcessChannelMode(channel_mode(options));
    process.start();
    if (!process.waitForStarted(-1)) {
        run.start_error = start_failure_text(command, process);
        return run;
    }
    run.started = true;
    wait_for_child_exit(process);
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (options.capture_output)
        run.standard_output = process.readAllStandardOutput();
    if (options.capture_error)
        run.standard_error = process.readAllStandardError();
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
