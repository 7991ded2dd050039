#pragma once

#include <QString>

#include <optional>

namespace corvantis {

// Which file a path names right now, as the file system tells files apart (device and inode, or
// the volume and file index on Windows). A file replaced by a rename gets a new identity even when
// its size and times look the same. Nothing when the path names no file that can be looked at.
struct FileIdentity {
    quint64 volume = 0;
    quint64 file = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> file_identity(const QString& path);

}  // namespace corvantis
