#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvantis {

// What one progress line of the engine's backup says, with the counts carried over from the
// lines before it.
struct BackupProgress {
    std::optional<qint64> files_done;
    std::optional<qint64> bytes_done;
    bool finished = false;
    QString selected_files;  // empty when the line carries no counts
    QString current_status;  // empty when the line names no file
};

// Reads a status or summary line. Throws CycleError for a count that is not a whole number or a
// file list that is empty or not a list.
BackupProgress read_backup_progress(const QJsonObject& line, std::optional<qint64> files_done,
                                    std::optional<qint64> bytes_done, bool windows_paths);

// The last component of a path, with "%" doubled as the status files have always stored it.
QString current_file_label(const QString& path, bool windows_paths);

}  // namespace corvantis
