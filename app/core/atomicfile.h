#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace corvantis {

struct FileWriteResult {
    bool ok = false;
    QString error;  // names the file and the system's reason; empty on success

    explicit operator bool() const { return ok; }
};

inline constexpr QFileDevice::Permissions PRIVATE_FILE = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions SHARED_READABLE_FILE
    = PRIVATE_FILE | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The one way the program writes a file: the content goes to a temporary file beside `path`,
// which then replaces it in one step, so a reader (or a crash) sees the old content or the new,
// never a part. The file gets `permissions`; the folder must exist. Safe from any thread for
// different paths; the error text carries no file content.
FileWriteResult write_file_atomically(const QString& path, const QByteArray& content,
                                      QFileDevice::Permissions permissions = PRIVATE_FILE);

}  // namespace corvantis
