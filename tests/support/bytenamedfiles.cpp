/*
 * Writes, lists, reads and removes files through POSIX calls, keeping paths as raw bytes because a
 * name that is not UTF-8 would not survive conversion to QString. Listing and removal walk the
 * tree recursively and treat a folder that cannot be opened as empty.
 */
#include "bytenamedfiles.h"

#include <QDebug>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace corvantis::test {
namespace {

void collect(const QByteArray& root, const QByteArray& relative, QList<QByteArray>& files)
{
    DIR* folder = ::opendir((root + relative).constData());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Below the root, relative starts with a slash: a file gives "/a/b", and mid(1) stores
        // "a/b".
        const QByteArray path = relative + '/' + name;
        if (entry->d_type == DT_DIR)
            collect(root, path, files);
        else
            files.append(path.mid(1));
    }
    ::closedir(folder);
}

}  // namespace

void remove_byte_named_below(const QByteArray& root)
{
    DIR* folder = ::opendir(root.constData());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = root + '/' + name;
        if (entry->d_type == DT_DIR) {
            // The contents go first, since rmdir() removes only empty folders.
            remove_byte_named_below(path);
            ::rmdir(path.constData());
        } else {
            ::unlink(path.constData());
        }
    }
    ::closedir(folder);
}

void write_byte_named(const QByteArray& path, const QByteArray& content)
{
    // The search starts at 1 to skip the leading slash: "/a/b/c" makes "/a", then "/a/b". For
    // folders that exist mkdir() just fails, which is ignored.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) {
        qWarning() << "could not make" << path;
        return;
    }
    if (::write(file, content.constData(), size_t(content.size())) != content.size())
        qWarning() << "could not write" << path;
    ::close(file);
}

QList<QByteArray> byte_named_files_below(const QByteArray& root)
{
    QList<QByteArray> files;
    collect(root, QByteArray(), files);
    std::sort(files.begin(), files.end());
    return files;
}

QByteArray byte_named_content(const QByteArray& path)
{
    const int file = ::open(path.constData(), O_RDONLY);
    if (file < 0)
        return "(missing)";
    QByteArray content(64 * 1024, Qt::Uninitialized);
    const ssize_t length = ::read(file, content.data(), size_t(content.size()));
    ::close(file);
    // read() returns -1 on failure, which becomes empty content here.
    return content.left(qMax<ssize_t>(length, 0));
}

}  // namespace corvantis::test
