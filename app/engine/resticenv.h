#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace corvantis {

// The engine child's whole environment, built afresh from the computer record: repository address
// and credentials for the record's first storage, the password, the cache folder, a thread bound
// when one is given, the deployment's extra certificate authority (which the client trusts for the
// service, so the engine trusts it for the storage too), and the few variables the engine needs on
// Windows and macOS. Nothing else of the client's environment reaches the child. The password argument is not used: the
// repository password is always the record's own.
QProcessEnvironment _get_restic_env(const QJsonObject& computer, const QString& password,
                                    std::optional<int> num_threads = std::nullopt);

// The same environment, except that the engine opens the repository with repository_password
// instead of the record's. Only the password change needs it: while the records still carry the
// old password it checks that the new key opens each repository, and it removes the old keys
// with the new one, since the engine will not remove the key it opened the repository with.
QProcessEnvironment _get_restic_env_opened_with(const QJsonObject& computer, const QString& repository_password);

}  // namespace corvantis
