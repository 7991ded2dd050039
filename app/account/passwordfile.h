#pragma once

#include <QString>
#include <QTemporaryDir>

namespace corvantis {

// The new password in a file of its own for the one engine call that reads it ("key add" takes
// the new key's password from a file, never from its environment or its arguments): the file
// "password.txt" (mode 0600, the password as UTF-8 with no line break) in a folder of its own
// (mode 0700) under the client's temporary folder. The folder and all in it go when the object
// ends, on every path, so the caller keeps the object no longer than the engine call. Any thread; one object per call.
class PasswordFile {
public:
    explicit PasswordFile(const QString& password);
    PasswordFile(const PasswordFile&) = delete;
    PasswordFile& operator=(const PasswordFile&) = delete;

    // Whether the file was written; why not otherwise (no password in it).
    bool ready() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString path() const { return path_; }

private:
    QTemporaryDir folder_;
    QString path_;
    QString error_;
};

}  // namespace corvantis
