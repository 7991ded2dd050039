#pragma once

#include "engine/repository.h"

#include <QProcessEnvironment>

#include <optional>

namespace corvantis {

// The engine child's whole environment, built afresh for one repository: its address, the
// storage's credentials and the password, the cache folder, a thread bound when one is given, the
// deployment's extra certificate authority (which the client trusts for the service, so the
// engine trusts it for the storage too), and the few variables the engine needs on Windows and
// macOS. Nothing else of the client's environment reaches the child. A pure function; any thread.
QProcessEnvironment _get_restic_env(const Repository& repository, std::optional<int> num_threads = std::nullopt);

}  // namespace corvantis
