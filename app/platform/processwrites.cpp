/*
 * Asks the system for one process's running total of written bytes, with the implementation picked
 * per platform at compile time. A failed step gives an empty optional, which keeps it apart from a
 * process that has written 0 bytes.
 */
#include "platform/processwrites.h"

#ifdef Q_OS_WIN
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <QByteArray>
#include <QFile>
#include <QList>
#endif

namespace corvantis {

#ifdef Q_OS_WIN

std::optional<quint64> process_written_bytes(qint64 pid)
{
    // The limited query right is enough for reading the I/O counters.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return std::nullopt;
    IO_COUNTERS counters{};
    const bool counted = GetProcessIoCounters(process, &counters) != FALSE;
    // Closed before the result is looked at, so the handle is released on failure as well.
    CloseHandle(process);
    if (!counted)
        return std::nullopt;
    return static_cast<quint64>(counters.WriteTransferCount);
}

#elif defined(Q_OS_LINUX)

std::optional<quint64> process_written_bytes(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The record is a few "name: value" lines; wchar counts every write() and send() of the
    // process, whether or not it reached a disk.
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("wchar:"))
            continue;
        bool ok = false;
        // Cuts off the six characters of the name and its colon: "wchar: 4096" gives 4096.
        const quint64 written = line.mid(6).trimmed().toULongLong(&ok);
        return ok ? std::optional<quint64>(written) : std::nullopt;
    }
    return std::nullopt;
}

#else

std::optional<quint64> process_written_bytes(qint64)
{
    return std::nullopt;
}

#endif

}  // namespace corvantis
