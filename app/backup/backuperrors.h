#pragma once

#include "engine/storagewatch.h"

#include <QString>

#include <stdexcept>

namespace corvantis {

// The service holds no usable record for this computer.
struct ApiError { };

// The account's storage quota is used up.
struct NotEnoughSpaseAtStorage { };

// The service could not be reached while fetching this computer's record.
struct ServiceConnectionError {
    QString message;
};

// The storage failed an engine command of the pass (engine/storagewatch.h): the rest of the pass
// would fail the same way. `command` is the engine's subcommand.
struct StorageFailed {
    StorageFailure failure;
    QString command;
};

// The window has replaced this thread: it must do nothing more and end.
struct CycleCancelled { };

// Anything the cycle did not expect: an answer or an engine output of the wrong shape. The type
// name and message are what the log and the error report show.
class CycleError : public std::runtime_error {
public:
    CycleError(const QString& type_name, const QString& message)
        : std::runtime_error(message.toStdString())
        , type_name_(type_name)
        , message_(message)
    {
    }
    const QString& type_name() const { return type_name_; }
    const QString& message() const { return message_; }

private:
    QString type_name_;
    QString message_;
};

}  // namespace corvantis
