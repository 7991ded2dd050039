#pragma once

namespace corvantis {

// Whether macOS lets the program read the files it protects (full-disk access). Only a refusal
// of permission counts as missing access, so the answer is true on other systems.
bool full_disk_access();

}  // namespace corvantis
