#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// The engine's list file for a comma-joined setting: every piece on a line of its own, in
// order and untouched (a blank after a comma stays, an empty setting gives one empty line).
QString selection_file_content(const QString& joined_paths, const QString& line_end);

// Writes inclusions.txt and exclusions.txt from the configuration. Returns the included paths
// that do not exist (a removed folder, an unplugged disk): the engine skips them and backs up
// the rest, so the caller must tell the user.
QStringList write_selection_files();

// The non-empty pieces of a comma-joined inclusion setting that name nothing on disk.
QStringList missing_inclusions(const QString& joined_paths);

}  // namespace corvantis
