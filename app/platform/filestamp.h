#pragma once

#include <QString>

#include <optional>

namespace corvantis {

// What a polling reader needs to know of a file to tell whether it changed, from one look at the
// file system: which file the path names now (device and inode, or volume and file index on
// Windows; a file replaced by a rename gets a new one), its size and its modification time.
// Nothing when the path names no file that can be looked at.
struct FileStamp {
    quint64 volume = 0;
    quint64 file = 0;
    qint64 size = 0;
    qint64 modified_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> file_stamp(const QString& path);

}  // namespace corvantis
