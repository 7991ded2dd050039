#pragma once

#include <QStringList>

namespace corvantis::test {

// Whether this process runs inside a session made by run_in_private_keyring.
bool inside_private_keyring();

// Runs command (a program and its arguments) inside a private D-Bus session whose Secret Service
// is a gnome-keyring-daemon unlocked with a fixed password, with its keyring files, runtime files
// and HOME in a temporary folder, so that no test ever reads or writes the user's own keyring.
// Blocks until the command ends; returns its exit status (128 + the signal when it was killed,
// 127 when the session could not be started).
int run_in_private_keyring(const QStringList& command);

}  // namespace corvantis::test
