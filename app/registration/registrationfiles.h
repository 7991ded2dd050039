#pragma once

#include "core/result.h"

#include <QString>

namespace corvantis {

// Copies an installed data file to its place, replacing an earlier copy in one step, and creates
// the destination folder when it is missing.
Result copy_replacing(const QString& source, const QString& destination);

// Deletes a registered copy. A failure is told on standard output, naming `named_path` (the file
// the user knows the registration by), and never raised. Returns whether the file was deleted.
bool delete_registered_copy(const QString& path, const QString& named_path);

// Adds the owner's execute permission, keeping the other bits.
bool make_executable(const QString& path);

}  // namespace corvantis
