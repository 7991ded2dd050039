#include "backup/backupprogress.h"

#include "backup/backuperrors.h"
#include "core/sizetext.h"

#include <QJsonArray>

#include <cmath>

namespace corvantis {
namespace {

qint64 whole_number(const QJsonObject& line, const QString& field)
{
    const QJsonValue value = line.value(field);
    const double number = value.toDouble();
    if (!value.isDouble() || std::floor(number) != number)
        throw CycleError(QStringLiteral("MalformedProgress"),
                         QStringLiteral("the engine's \"%1\" is not a whole number").arg(field));
    return static_cast<qint64>(number);
}

// The engine names the time left only once its scan has counted everything and a second has
// passed; its share before that is of what it has counted so far, so it counts only beside a time
// left. Its share is of the bytes it has read, which runs ahead of the upload: once it has read
// everything, no time is named while the last data goes up.
void read_share_and_time_left(const QJsonObject& line, PassProgress& pass)
{
    const QJsonValue share = line.value(QStringLiteral("percent_done"));
    if (!share.isDouble() || share.toDouble() < 0 || share.toDouble() > 1)
        return;
    const QJsonValue seconds = line.value(QStringLiteral("seconds_remaining"));
    if (seconds.isDouble() && seconds.toDouble() >= 0 && std::isfinite(seconds.toDouble())) {
        pass.share_done = share.toDouble();
        pass.time_left = std::chrono::seconds(static_cast<qint64>(seconds.toDouble()));
    } else if (share.toDouble() == 1 && seconds.isUndefined()) {
        pass.share_done = 1.0;
    }
}

}  // namespace

QString current_file_label(const QString& path, bool windows_paths)
{
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (windows_paths)
        cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

BackupProgress read_backup_progress(const QJsonObject& line, std::optional<qint64> files_done,
                                    std::optional<qint64> bytes_done, bool windows_paths)
{
    BackupProgress progress{files_done, bytes_done, false, QString(), QString()};
    read_share_and_time_left(line, progress.pass);
    if (line.contains(QStringLiteral("files_done")) && line.contains(QStringLiteral("bytes_done"))) {
        progress.files_done = whole_number(line, QStringLiteral("files_done"));
        progress.bytes_done = whole_number(line, QStringLiteral("bytes_done"));
        progress.selected_files = format_selected_files(*progress.files_done, *progress.bytes_done);
    }
    if (line.contains(QStringLiteral("current_files"))) {
        const QJsonArray files = line.value(QStringLiteral("current_files")).toArray();
        if (files.isEmpty())
            throw CycleError(QStringLiteral("MalformedProgress"),
                             QStringLiteral("the engine's \"current_files\" is empty"));
        progress.current_status
            = QStringLiteral("Processing ") + current_file_label(files.first().toString(), windows_paths);
    }
    if (line.value(QStringLiteral("message_type")).toString() == QLatin1String("summary")) {
        progress.files_done = whole_number(line, QStringLiteral("total_files_processed"));
        progress.bytes_done = whole_number(line, QStringLiteral("total_bytes_processed"));
        progress.selected_files = format_selected_files(*progress.files_done, *progress.bytes_done);
        progress.finished = true;
    }
    return progress;
}

}  // namespace corvantis
