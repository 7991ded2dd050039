/*
 * Asks the system about the path on every call and keeps nothing, so two results can be compared
 * to see whether a path still names the same file. Links are followed.
 */
#include "platform/fileidentity.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace corvantis {

std::optional<FileIdentity> file_identity(const QString& path)
{
#ifdef Q_OS_WIN
    // Access 0 asks for attributes only, and FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW
    // open a folder.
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
    // The index comes in two halves: high 2 and low 5 give 8589934597.
    return FileIdentity{information.dwVolumeSerialNumber,
                        (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
#else
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
#endif
}

}  // namespace corvantis
