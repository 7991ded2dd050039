#pragma once

#include <QByteArray>
#include <QTemporaryFile>

namespace corvantis::test {

// Sends the process's standard output (file descriptor 1, so child processes that inherit it are
// caught too) into a temporary file for the life of the object, then restores it.
class StandardOutputCapture {
public:
    StandardOutputCapture();
    ~StandardOutputCapture();
    StandardOutputCapture(const StandardOutputCapture&) = delete;
    StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

    // Everything written so far.
    QByteArray text();

private:
    void restore();

    QTemporaryFile file_;
    int saved_descriptor_ = -1;
};

}  // namespace corvantis::test
