/*
 * File steps shared by the platform registrations: copying an installed file into place, deleting
 * it again and making it executable. Copying reports through its Result, while deletion prints its
 * problems and returns only whether to go on.
 */
#include "registration/registrationfiles.h"

#include "core/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace corvantis {
namespace {

void say(const QString& message)
{
    std::fputs(qPrintable(message + QLatin1Char('\n')), stdout);
    // Flushed at once, since output to a pipe or file would otherwise wait in the buffer.
    std::fflush(stdout);
}

}  // namespace

Result copy_replacing(const QString& source, const QString& destination)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("Cannot read '%1': %2").arg(source, input.errorString()));
    const QByteArray content = input.readAll();
    // The result is not examined: the write that follows decides the outcome.
    QDir().mkpath(QFileInfo(destination).absolutePath());
    return write_file_atomically(destination, content, SHARED_READABLE_FILE);
}

bool delete_registered_copy(const QString& path, const QString& named_path)
{
    namespace fs = std::filesystem;
    // Built from UTF-16 so that the library converts the name to each platform's own form, also
    // for characters outside the local code page.
    const fs::path file(path.toStdU16String());
    std::error_code error;
    // Looks at a symbolic link itself, so a dangling link is still found, and a link to a folder
    // counts as a link and not as a folder.
    const fs::file_status status = fs::symlink_status(file, error);
    if (status.type() == fs::file_type::not_found) {
        say(QStringLiteral("File '") + named_path + QStringLiteral("' not found."));
        return false;
    }
    // Only files are ours to delete; a folder in their place is reported, never removed.
    if (status.type() == fs::file_type::directory)
        error = std::make_error_code(std::errc::is_a_directory);
    else if (!error)
        fs::remove(file, error);
    if (!error)
        return true;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        say(QStringLiteral("Permission denied to delete the file '") + named_path + QStringLiteral("'."));
    else if (error == std::errc::no_such_file_or_directory)
        say(QStringLiteral("File '") + named_path + QStringLiteral("' not found."));
    else
        say(QStringLiteral("Error occurred while deleting the file: ")
            + QString::fromLocal8Bit(error.message().c_str()));
    return false;
}

bool make_executable(const QString& path)
{
    QFile file(path);
    // setPermissions replaces the whole set, so the present bits are read and extended: rw-r--r--
    // becomes rwxr--r--.
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

}  // namespace corvantis
