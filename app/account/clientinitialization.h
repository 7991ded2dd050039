#pragma once

#include "core/result.h"
#include "service/computerrecord.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace corvantis {

// First-time set-up of a signed-in client and the computer registration that the backup cycle
// repeats when the service has lost the computer. Runs on a worker thread (the initialisation
// thread or the backup thread), never on the GUI thread: every call here waits for the service or
// the engine. Failures come back as texts for the user; the ones the user cannot see are logged
// and sent as error reports. A worker asked to stop (core/stoprequest.h) ends the set-up at the
// next step, reports nothing and gets a failure text back.

// Waits between two attempts to create a repository. Returns false when the caller is being
// stopped, which ends the attempts at once.
using RetryPause = std::function<bool(std::chrono::milliseconds)>;
// Waits on the calling thread's stop request (pause_unless_stopped).
RetryPause interruptible_pause();

constexpr int REPOSITORY_CREATION_ATTEMPTS = 50;
constexpr std::chrono::milliseconds REPOSITORY_CREATION_PAUSE{5000};

struct ComputerRegistration {
    std::optional<ComputerRecord> record;
    QString message;  // "ok" with a record, else what the service or the connection said
};

QString get_computer_name();
// One line naming the running system, its release and version.
QString operating_system_description();

ComputerRegistration create_computer(const QString& username, const QString& password);
// Same as create_computer; it ends nothing, whatever its name says.
ComputerRegistration create_computer_or_die(const QString& username, const QString& password);
// Fails with what the engine said once every attempt has failed (and reports it), or with the text
// for a stopped set-up, reporting nothing, when the caller is being stopped.
// The repository's password is the record's.
Result create_restic_repo_or_die(const ComputerRecord& computer, const RetryPause& pause = interruptible_pause());

// Turns a signed-in account into a working client on this computer. Empty text on success,
// otherwise the message for the user. Start-ups that cannot be registered do not fail it: the
// backup works without them, so that failure is logged and reported instead. A computer it
// registers is written to the configuration at once (not yet initialised), so that a set-up that
// does not end leaves its trace: the next set-up of the same person takes that computer up again,
// creating its repository unless it opens already, and registers no second one.
QString initialize_client(const QString& username, const QString& password,
                          const RetryPause& pause = interruptible_pause());

}  // namespace corvantis
