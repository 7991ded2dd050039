/*
 * Takes identity, size and modification time from a single system query, so the fields of a stamp
 * belong to the same moment. The times count from different epochs on Windows and elsewhere, so
 * stamps compare only within one platform.
 */
#include "platform/filestamp.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace corvantis {

std::optional<FileStamp> file_stamp(const QString& path)
{
#ifdef Q_OS_WIN
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (!known)
        return std::nullopt;
    // The high half is widened before the shift; a 32-bit DWORD cannot be shifted by 32.
    const auto join = [](DWORD high, DWORD low) { return (quint64(high) << 32) | low; };
    // FILETIME counts steps of 100 ns, hence the factor.
    return FileStamp{information.dwVolumeSerialNumber, join(information.nFileIndexHigh, information.nFileIndexLow),
                     qint64(join(information.nFileSizeHigh, information.nFileSizeLow)),
                     qint64(join(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime))
                         * 100};
#else
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
#ifdef Q_OS_MACOS
    const timespec& modified = status.st_mtimespec;
#else
    const timespec& modified = status.st_mtim;
#endif
    // 5 s and 20 ns become 5000000020; seconds alone would miss a second write within the same
    // second.
    return FileStamp{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                     qint64(modified.tv_sec) * 1000000000 + modified.tv_nsec};
#endif
}

}  // namespace corvantis
