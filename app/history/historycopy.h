#pragma once

#include <QString>

namespace corvantis {

// The history leaves with the per-user copy of the configuration at logout and comes back with it
// when the same person signs in again: `<user>.history.sqlite` beside `<user>.ini` in the home
// folder, named from the user name as that copy is, so no user name reaches outside the folder.
// Blocks on the disk for a moment; any thread.

QString user_history_path(const QString& username);

// Writes the whole history, what its write-ahead log holds included, into the user's copy and
// removes the history. A connection still open elsewhere (the backup thread's, until the program
// ends) writes no more into either. False, the history left as it was, when the copy fails.
bool keep_history_for(const QString& username);

// Puts the user's copy back in the history's place; false when there is none.
bool bring_back_history(const QString& username);

}  // namespace corvantis
