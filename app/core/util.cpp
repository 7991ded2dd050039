/*
 * Small helpers for platform checks, paths, number texts, pictures and the state of the disk. They
 * share no state; posix_path goes by the two platform checks, and format_selected_files builds on
 * pretty_bytes.
 */
#include "core/util.h"

#include "core/paths.h"
#include "platform/platformidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace corvantis {

bool is_windows()
{
    const QString identity = platform_identity();
    return identity == QLatin1String("win32") || identity == QLatin1String("win64");
}

bool is_mac()
{
    return platform_identity() == QLatin1String("darwin");
}

QString posix_path(const QString& path)
{
    if (is_windows())
        return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (is_mac()) {
        // cleanPath also resolves "." and ".." and doubled separators; its empty result for an
        // empty path becomes ".".
        QString cleaned = QDir::cleanPath(path);
        return cleaned.isEmpty() ? QStringLiteral(".") : cleaned;
    }
    return path;
}

bool make_executable(const QString& path)
{
    QFile file(path);
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Divides by 1024 until the size is below 1024: 1536 gives "1.50 KB". The test comes before
// rounding, so 1048575 gives "1024.00 KB".
QString pretty_bytes(double num, const QString& suffix)
{
    static const char* const prefixes[] = {"", "K", "M", "G", "T", "P", "E", "Z"};
    for (const char* prefix : prefixes) {
        if (std::fabs(num) < 1024.0)
            return QString::asprintf("%3.2f %s", num, prefix) + suffix;
        num /= 1024.0;
    }
    return QString::asprintf("%.2f Y", num) + suffix;
}

QString format_selected_files(qint64 files_done, qint64 bytes_done)
{
    QString count = QString::number(files_done);
    const bool negative = count.startsWith(QLatin1Char('-'));
    // The sign is set aside so that -123 does not become "-,123".
    if (negative)
        count.remove(0, 1);
    // Works from the right, so positions still to come do not shift: 1234567 gets a comma at 4,
    // then at 1, giving "1,234,567".
    for (qsizetype at = count.size() - 3; at > 0; at -= 3)
        count.insert(at, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + count + QStringLiteral(" files / ")
        + pretty_bytes(static_cast<double>(bytes_done));
}

QPixmap get_pixmap(const QString& path, int width, int height)
{
    QPixmap picture(path);
    if (picture.isNull())
        return QPixmap();
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool full_disk_access()
{
    // Reading a file that macOS protects tells whether the user granted full-disk access; only a
    // refusal of permission counts as missing access.
    std::FILE* probe = std::fopen("/Library/Preferences/com.apple.TimeMachine.plist", "rb");
    // errno must be read before another call can change it. A file that does not exist counts as
    // access.
    if (!probe)
        return errno != EACCES && errno != EPERM;
    std::fgetc(probe);
    std::fclose(probe);
    return true;
}

// An existing but empty folder is not ready; a hidden entry is enough to make it so.
bool restic_cache_ready()
{
    const QDir cache(CACHE_PATH());
    return cache.exists() && !cache.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

}  // namespace corvantis
