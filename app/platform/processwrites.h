#pragma once

#include <QtGlobal>

#include <optional>

namespace corvantis {

// The bytes a running process of this user has written so far to files, pipes and sockets
// together, as the system counts them for it: on Linux the wchar of /proc/<pid>/io, on Windows the
// write transfer count of its I/O counters. Nothing where the system keeps no such count, and for
// a process that has ended or cannot be looked at. Any thread; reads one small system record.
std::optional<quint64> process_written_bytes(qint64 pid);

}  // namespace corvantis
