#pragma once

#include <QString>

namespace corvantis {

// The engine's list file for a comma-joined setting: every piece on a line of its own, in
// order and untouched (a blank after a comma stays, an empty setting gives one empty line).
QString selection_file_content(const QString& joined_paths, const QString& line_end);

// Writes inclusions.txt and exclusions.txt from the configuration.
void write_selection_files();

}  // namespace corvantis
