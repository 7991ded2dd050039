#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <chrono>
#include <optional>

namespace corvantis {

// How far the running backup is, as the engine tells it: the share done and the time left once
// its scan has counted everything to back up, nothing while it is still counting; the whole share
// without a time while the last data goes up. Not running: no backup runs.
struct PassProgress {
    bool running = false;
    std::optional<double> share_done;  // 0 to 1
    std::optional<std::chrono::seconds> time_left;

    bool operator==(const PassProgress&) const = default;
};

// What one progress line of the engine's backup says, with the counts carried over from the
// lines before it.
struct BackupProgress {
    std::optional<qint64> files_done;
    std::optional<qint64> bytes_done;
    bool finished = false;
    QString selected_files;  // empty when the line carries no counts
    QString current_status;  // empty when the line names no file
    // Running, with the share and the time left when the line carries both.
    PassProgress pass{true, std::nullopt, std::nullopt};
};

// Reads a status or summary line. Throws CycleError for a count that is not a whole number or a
// file list that is empty or not a list. A share or a time left that cannot be read is only left
// out: they inform, they decide nothing.
BackupProgress read_backup_progress(const QJsonObject& line, std::optional<qint64> files_done,
                                    std::optional<qint64> bytes_done, bool windows_paths);

// The last component of a path, with "%" doubled as the status files have always stored it.
QString current_file_label(const QString& path, bool windows_paths);

}  // namespace corvantis

Q_DECLARE_METATYPE(corvantis::PassProgress)
