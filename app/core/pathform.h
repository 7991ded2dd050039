#pragma once

#include <QString>

namespace corvantis {

// The path with "/" as separator: on Windows backslashes become "/" (drive letter kept); on
// macOS the path is normalised. Elsewhere it is returned unchanged.
QString posix_path(const QString& path);

}  // namespace corvantis
