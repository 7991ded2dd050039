/*
 * Points one stream's descriptor at a temporary file, keeping a duplicate of the original for
 * restore(), and reads the file back through its name.
 */
#include "standardoutputcapture.h"

#include <cstdio>
#include <unistd.h>

namespace corvantis::test {

StandardOutputCapture::StandardOutputCapture(Stream stream)
    : descriptor_(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO)
{
    // Text buffered before the switch must still reach the real stream, not the file.
    flush();
    if (!file_.open())
        return;
    saved_descriptor_ = ::dup(descriptor_);
    ::dup2(file_.handle(), descriptor_);
}

StandardOutputCapture::~StandardOutputCapture()
{
    restore();
}

void StandardOutputCapture::restore()
{
    if (saved_descriptor_ < 0)
        return;
    // What is still buffered belongs in the file.
    flush();
    ::dup2(saved_descriptor_, descriptor_);
    ::close(saved_descriptor_);
    saved_descriptor_ = -1;
}

void StandardOutputCapture::flush() const
{
    std::fflush(descriptor_ == STDOUT_FILENO ? stdout : stderr);
}

QByteArray StandardOutputCapture::text()
{
    flush();
    QFile reader(file_.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    return reader.readAll();
}

}  // namespace corvantis::test
