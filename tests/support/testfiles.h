#pragma once

#include <QByteArray>
#include <QString>

namespace corvantis::test {

// Files a test lays out and reads back, whole. The test thread.

// Writes `content` to `path`, making the folders on its way; false when any of it failed.
bool write_file(const QString& path, const QByteArray& content);
// The whole content; empty when the file cannot be read.
QByteArray read_file(const QString& path);

}  // namespace corvantis::test
