#pragma once

#include "engine/engineprocess.h"
#include "engine/finishedrun.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

namespace corvantis {

// Run: wait for the exit and hand back the finished run. Pipe: hand back the running child at once.
enum class SubprocessType { Run, Pipe };

struct SubprocessOptions {
    // Run: keep standard output / standard error; what is not kept goes to the client's own.
    bool capture_output = false;
    bool capture_error = false;
    // Pipe: standard error is appended to this file (the client's own standard error when empty).
    QString error_log_file;
};

using SubprocessResult = std::variant<FinishedRun, std::unique_ptr<EngineProcess>>;

// Starts the engine with the argument vector and the complete child environment. A non-zero exit
// status is returned like any other; an engine that cannot be started gives a run (or child)
// that says so. Both modes obey the calling thread's stop request (core/stoprequest.h): nothing
// starts once it is made, and a waiting run asks its child to end. Both read standard error
// through a StorageWatch (engine/storagewatch.h) and end a child whose storage has failed; the
// run or the child says why.
SubprocessResult _run_command_as_subprocess(const QStringList& command, const QProcessEnvironment& environment,
                                            SubprocessType subprocess_type = SubprocessType::Run,
                                            const SubprocessOptions& options = {});

}  // namespace corvantis
