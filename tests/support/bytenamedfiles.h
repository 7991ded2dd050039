#pragma once

#include <QByteArray>
#include <QList>

namespace corvantis::test {

// Files named by the bytes of their paths, for names that are not UTF-8 and so have no faithful
// QString. Test thread only; failures show as missing files.

// Writes `content` to `path`, making the folders above it.
void write_byte_named(const QByteArray& path, const QByteArray& content);
// The files below `root`, as paths relative to it, sorted.
QList<QByteArray> byte_named_files_below(const QByteArray& root);
// Removes everything below `root`, which QDir cannot name when a name is not UTF-8.
void remove_byte_named_below(const QByteArray& root);
// The first 64 KiB of a file; "(missing)" when it cannot be read.
QByteArray byte_named_content(const QByteArray& path);

}  // namespace corvantis::test
