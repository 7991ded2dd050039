#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace corvantis {

// The engine child's whole environment, built afresh from the computer record: repository address
// and credentials for the record's first storage, the password, the cache folder, a thread bound
// when one is given, and the few variables the engine needs on Windows and macOS. Nothing else of
// the client's environment reaches the child. The password argument is not used: the repository
// password is always the record's own.
QProcessEnvironment _get_restic_env(const QJsonObject& computer, const QString& password,
                                    const std::optional<QString>& num_threads = std::nullopt);

}  // namespace corvantis
