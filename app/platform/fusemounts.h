#pragma once

#include <QString>

namespace corvantis {

// Browsing a backup as a folder rests on the system's FUSE: the kernel's device, the helper that
// mounts and unmounts for a user who is not root (fusermount3), and the mount table. Linux only:
// Windows has no FUSE, and macOS has one only through a separate package that the engine does not
// use, so there it is absent and says so. Any thread; each call reads or runs one small thing.

enum class FuseAbsence {
    None,  // browsing can be tried
    NotOnThisSystem,
    NoDevice,  // no kernel device: the module is not loaded, or a container leaves it out
    DeviceRefused,  // the device is there but this user may not open it
    NoHelper,  // neither fusermount3 nor fusermount is installed
};

// For the log.
QString describe(FuseAbsence absence);

// What stands in the way of a FUSE mount on this computer; `device` is the kernel's device.
FuseAbsence fuse_absence(const QString& device = QStringLiteral("/dev/fuse"));

// The helper's path: fusermount3, or the older fusermount; empty when neither is on PATH.
QString fuse_helper();

// Whether `folder` is a mount point, from the system's mount table; reading it never touches the
// mounted file system, which may be stuck or gone.
bool is_mount_point(const QString& folder);

enum class Unmounting {
    Released,
    // Something (a file manager, a shell) is inside; the mount stays.
    InUse,
    Failed,
};

// Unmounts a FUSE mount of this user's through the helper (platform/commandrunner.h). With
// `even_in_use`, a mount in use is detached at once and goes away once the last user leaves it.
Unmounting unmount_fuse(const QString& folder, bool even_in_use);

}  // namespace corvantis
