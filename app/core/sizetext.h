#pragma once

#include <QString>

namespace corvantis {

// Sizes and counts as the windows and status files show them: binary prefixes with two
// decimals ("1.50 MB"), thousands grouped with ",".
QString pretty_bytes(double num, const QString& suffix = QStringLiteral("B"));
QString format_selected_files(qint64 files_done, qint64 bytes_done);

}  // namespace corvantis
