#pragma once

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace corvantis {

// Waits between two attempts to create a repository. Returns false when the caller is being
// stopped, which ends the attempts at once.
using RetryPause = std::function<bool(std::chrono::milliseconds)>;
RetryPause blocking_pause();

constexpr int REPOSITORY_CREATION_ATTEMPTS = 50;
constexpr std::chrono::milliseconds REPOSITORY_CREATION_PAUSE{5000};

struct ComputerRegistration {
    std::optional<QJsonObject> record;
    QString message;  // "ok" with a record, else what the service or the connection said
};

struct RepositoryCreation {
    bool ok = false;
    QString message;  // empty on success
};

QString get_computer_name();
// One line naming the running system, its release and version.
QString operating_system_description();

ComputerRegistration create_computer(const QString& username, const QString& password);
// Same as create_computer; it ends nothing, whatever its name says.
ComputerRegistration create_computer_or_die(const QString& username, const QString& password);
RepositoryCreation create_restic_repo_or_die(const QJsonObject& computer, const QString& password,
                                             const RetryPause& pause = blocking_pause());

// Turns a signed-in account into a working client on this computer. Empty text on success,
// otherwise the message for the user.
QString initialize_client(const QString& username, const QString& password, const RetryPause& pause = blocking_pause());

}  // namespace corvantis
