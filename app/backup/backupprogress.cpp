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
