#pragma once

#include <QString>

#include <optional>

namespace corvantis {

// The place for what lives as long as the user's login and must stay private and off the backups:
// the desktop's runtime folder ($XDG_RUNTIME_DIR), private to the user and local to the machine
// even when the home folder lies on a network share. Any thread.

// The runtime folder when it is fit for private files: an absolute path to a folder of this
// user's that nobody else may enter, as the desktop makes it. Nothing elsewhere (Windows, macOS,
// a session without one).
std::optional<QString> private_runtime_folder();

// The program's own folder in it, which holds a name of every running instance: there is one
// instance per home folder, and the user's one runtime folder serves every home folder the user
// starts the program with.
QString program_runtime_folder(const QString& runtime_folder);
// A short name for the home folder in use, the same for every start with it.
QString home_folder_key();

}  // namespace corvantis
