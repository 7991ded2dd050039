#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QFileDevice>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace corvantis {

inline constexpr QFileDevice::Permissions PRIVATE_FILE = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions SHARED_READABLE_FILE
    = PRIVATE_FILE | QFileDevice::ReadGroup | QFileDevice::ReadOther;
inline constexpr QFileDevice::Permissions PRIVATE_FOLDER
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr QFileDevice::Permissions OPEN_TO_OTHERS = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Whether `file` is this user's and nobody else may read, write or enter it. Any thread.
bool private_to_user(const QFileInfo& file);

// Makes `folder` and the folders on its way, and leaves `folder` itself to its owner alone,
// whatever the umask allowed. False when either fails. Any thread.
bool make_private_folder(const QString& folder);

// The one way the program writes a file: the content goes to a temporary file beside `path`,
// which then replaces it in one step, so a reader (or a crash) sees the old content or the new,
// never a part. The file gets `permissions`; the folder must exist. Safe from any thread for
// different paths. A failure names the file and the system's reason, never the file's content.
Result write_file_atomically(const QString& path, const QByteArray& content,
                             QFileDevice::Permissions permissions = PRIVATE_FILE);

// A write killed after its temporary file got a name and before the replacement leaves that file
// beside the target as "<target>.XXXXXX" (six letters or digits), holding the whole new content,
// which may be secret. Removes those in `folder` whose target matches one of `target_patterns`
// (wildcards such as "*.ini") and returns their paths. Only while nothing else writes those
// targets: a running write would lose its file and fail.
QStringList remove_interrupted_writes(const QString& folder, const QStringList& target_patterns);

}  // namespace corvantis
