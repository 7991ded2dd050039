#pragma once

#include <QPixmap>
#include <QString>

namespace corvantis {

bool is_windows();
bool is_mac();

// The path with "/" as separator: on Windows backslashes become "/" (drive letter kept); on
// macOS the path is normalised. Elsewhere it is returned unchanged.
QString posix_path(const QString& path);

// Adds the owner's execute permission, keeping the other bits.
bool make_executable(const QString& path);

QString pretty_bytes(double num, const QString& suffix = QStringLiteral("B"));
QString format_selected_files(qint64 files_done, qint64 bytes_done);

QPixmap get_pixmap(const QString& path, int width, int height);

bool full_disk_access();
bool restic_cache_ready();

}  // namespace corvantis
