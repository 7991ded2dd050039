#pragma once

#include <sys/resource.h>

namespace corvantis::test {

// A full disk for the life of the object: no file of this process may grow beyond `bytes`, and a
// write that would is cut short (the signal that would end the process is ignored meanwhile).
// Files stay readable as they were. The limit holds for every thread of the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

}  // namespace corvantis::test
