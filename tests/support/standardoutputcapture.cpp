#include "standardoutputcapture.h"

#include <cstdio>
#include <unistd.h>

namespace corvantis::test {

StandardOutputCapture::StandardOutputCapture()
{
    std::fflush(stdout);
    if (!file_.open())
        return;
    saved_descriptor_ = ::dup(STDOUT_FILENO);
    ::dup2(file_.handle(), STDOUT_FILENO);
}

StandardOutputCapture::~StandardOutputCapture()
{
    restore();
}

void StandardOutputCapture::restore()
{
    if (saved_descriptor_ < 0)
        return;
    std::fflush(stdout);
    ::dup2(saved_descriptor_, STDOUT_FILENO);
    ::close(saved_descriptor_);
    saved_descriptor_ = -1;
}

QByteArray StandardOutputCapture::text()
{
    std::fflush(stdout);
    QFile reader(file_.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    return reader.readAll();
}

}  // namespace corvantis::test
