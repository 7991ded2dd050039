/*
 * Probes by opening one protected preferences file: EACCES or EPERM means no access, while a
 * missing file (ENOENT) still passes.
 */
#include "platform/fulldiskaccess.h"

#include <cerrno>
#include <cstdio>

namespace corvantis {

bool full_disk_access()
{
    std::FILE* probe = std::fopen("/Library/Preferences/com.apple.TimeMachine.plist", "rb");
    if (!probe)
        return errno != EACCES && errno != EPERM;
    std::fgetc(probe);
    std::fclose(probe);
    return true;
}

}  // namespace corvantis
