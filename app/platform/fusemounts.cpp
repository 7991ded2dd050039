/*
 * Finds out whether FUSE can be used, and releases its mounts, from the device, the PATH and the
 * kernel's mount table. The availability check goes through system, device, permission and helper
 * in that order, and the first obstacle is the answer. Unmounting runs the helper and then judges
 * by the mount table, not by the helper's exit code. No state is kept between calls, so an answer
 * holds only for the moment it was read.
 */
#include "platform/fusemounts.h"

#include "platform/commandrunner.h"
#include "platform/platformidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvantis {
namespace {

// The mount table writes a space, tab, newline or backslash in a path as a backslash and three
// octal digits.
QByteArray unescape_mount_path(const QByteArray& field)
{
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // All three digits must lie inside the field; a backslash too near the end is kept as it
        // stands. For example \040 gives code 32, a space, and i moves past the digits.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            // Three octal digits reach 511, but a byte holds at most 255.
            if (ok && code < 256) {
                path += char(code);
                i += 3;
                continue;
            }
        }
        path += field[i];
    }
    return path;
}

}  // namespace

QString fuse_helper()
{
    for (const QString& name : {QStringLiteral("fusermount3"), QStringLiteral("fusermount")}) {
        const QString helper = QStandardPaths::findExecutable(name);
        if (!helper.isEmpty())
            return helper;
    }
    return {};
}

QString describe(FuseAbsence absence)
{
    switch (absence) {
    case FuseAbsence::None:
        return QStringLiteral("FUSE is there.");
    case FuseAbsence::NotOnThisSystem:
        return QStringLiteral("This system has no FUSE the engine can use.");
    case FuseAbsence::NoDevice:
        return QStringLiteral("The FUSE device is missing.");
    case FuseAbsence::DeviceRefused:
        return QStringLiteral("The FUSE device may not be opened by this user.");
    case FuseAbsence::NoHelper:
        return QStringLiteral("Neither fusermount3 nor fusermount is installed.");
    }
    return QString();
}

FuseAbsence fuse_absence(const QString& device)
{
#ifdef Q_OS_LINUX
    // The identity can be overridden at run time, so a Linux build can also answer as Windows or
    // macOS would.
    if (is_windows() || is_mac())
        return FuseAbsence::NotOnThisSystem;
    if (!QFileInfo::exists(device))
        return FuseAbsence::NoDevice;
    // Only opening the device shows whether this user may use it. O_CLOEXEC keeps the descriptor
    // out of a child process that another thread starts in the meantime.
    const int descriptor = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0)
        return FuseAbsence::DeviceRefused;
    ::close(descriptor);
    return fuse_helper().isEmpty() ? FuseAbsence::NoHelper : FuseAbsence::None;
#else
    Q_UNUSED(device)
    return FuseAbsence::NotOnThisSystem;
#endif
}

bool is_mount_point(const QString& folder)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // Brought into the table's form, absolute, cleaned and in bytes, without following symbolic
    // links: /mnt/a/../b/ becomes /mnt/b.
    const QByteArray wanted = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    // Each line: id, parent id, device, root, mount point, then options.
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The size check also skips the empty piece after the last newline.
        if (fields.size() > 4 && unescape_mount_path(fields[4]) == wanted)
            return true;
    }
    return false;
}

Unmounting unmount_fuse(const QString& folder, bool even_in_use)
{
    const QString helper = fuse_helper();
    if (helper.isEmpty())
        return Unmounting::Failed;
    QStringList command{helper, QStringLiteral("-u"), QStringLiteral("-q")};
    if (even_in_use)
        command << QStringLiteral("-z");
    // The double dash ends the options, so a folder whose name begins with a dash is still read as
    // a path.
    command << QStringLiteral("--") << folder;
    const CommandResult result = command_runner().run(command);
    // A folder that was not mounted to begin with also counts as released, whatever the helper
    // returned.
    if (!is_mount_point(folder))
        return Unmounting::Released;
    // Still mounted after an ordinary attempt that ran is taken as in use. A lazy detach does not
    // wait for users to leave, so there the cause must be another.
    return result.started && !even_in_use ? Unmounting::InUse : Unmounting::Failed;
}

}  // namespace corvantis
