#pragma once

#include "engine/storagewatch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// An engine run that has ended, or that could not be started at all (missing or non-executable
// engine). Exit status 0 is success; a child killed by a signal reports -1.
struct FinishedRun {
    QStringList command;
    bool started = false;
    QString start_error;
    int exit_code = -1;
    QByteArray standard_output;
    QByteArray standard_error;
    // Why the child was ended for its storage; nothing when the storage did not fail it.
    std::optional<StorageFailure> storage_failure;

    bool succeeded() const { return started && exit_code == 0; }
    // One line for logs and error texts: the command line, the exit status, the storage's failure
    // and what was captured (of a long output its end).
    QString summary() const;
};

}  // namespace corvantis
