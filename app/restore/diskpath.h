#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// From the paths the engine names to the files on disk. The engine writes a name that is not
// UTF-8 with U+FFFD for each byte it could not read, so such a name is looked up among its
// folder's entries, byte for byte. Any thread; looks at the disk, changes nothing.

// The bytes of `engine_path` on disk: its UTF-8 form, or for a name with U+FFFD the one entry of
// its folder that reads so. Nothing when no entry or more than one reads so.
std::optional<QByteArray> disk_path(const QString& engine_path);

// Whether `path` is absolute, has no empty, "." or ".." component and lies inside one of the
// `chosen` paths (itself or below it). No chosen paths stand for the whole backup, "/".
bool lies_within(const QString& path, const QStringList& chosen);

}  // namespace corvantis
