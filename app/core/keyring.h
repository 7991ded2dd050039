#pragma once

#include "core/result.h"

#include <QString>

#include <optional>

namespace corvantis {

// The account password in the operating system's credential store, under the service
// "corvantis" and the account "account". Blocking; callable from the GUI thread and from worker
// threads. A missing or refusing store is a failure result, never a crash or a hang; its text is
// what the store said and never holds the secret.
Result save_password_in_keyring(const QString& password);
// The stored password; nothing when none is stored or the store cannot be reached. When error is
// given it receives the store's complaint, and stays empty when there simply is no password.
std::optional<QString> get_password_from_keyring(QString* error = nullptr);
// Removes the stored password; a store that holds none counts as done.
Result remove_password_from_keyring();

}  // namespace corvantis
