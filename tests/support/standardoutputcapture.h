#pragma once

#include <QByteArray>
#include <QTemporaryFile>

namespace corvantis::test {

// Sends the process's standard output (file descriptor 1, so child processes that inherit it are
// caught too), or its standard error (descriptor 2), into a temporary file for the life of the
// object, then restores it.
class StandardOutputCapture {
public:
    enum class Stream { Output, Error };
    explicit StandardOutputCapture(Stream stream = Stream::Output);
    ~StandardOutputCapture();
    StandardOutputCapture(const StandardOutputCapture&) = delete;
    StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

    // Everything written so far.
    QByteArray text();

private:
    void restore();

    void flush() const;

    int descriptor_;
    QTemporaryFile file_;
    int saved_descriptor_ = -1;
};

}  // namespace corvantis::test
