/*
 * Builds on QSaveFile, which writes to a temporary file and renames it over the target on commit,
 * and on Qt's permission calls. No state is shared between the functions, but the clean-up depends
 * on the name pattern that QSaveFile gives its temporary files.
 */
#include "core/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace corvantis {

Result write_file_atomically(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    const auto failure
        = [&] { return Result::failure(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString())); };
    // Unbuffered, so that a write the disk cuts short shows here: a buffered one loses the shortfall
    // in the flush of the commit, which then replaces the file with the cut-off content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure();
    // Permissions come before the first byte of content, so the content is never written under the
    // temporary file's initial ones.
    if (!file.setPermissions(permissions) || file.write(content) != content.size()) {
        // Built before cancelWriting(), so that the message carries the error of the step that
        // failed.
        const Result result = failure();
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return failure();
    return Result::success();
}

bool make_private_folder(const QString& folder)
{
    return QDir().mkpath(folder) && QFile::setPermissions(folder, PRIVATE_FOLDER);
}

bool private_to_user(const QFileInfo& file)
{
#ifdef Q_OS_UNIX
    if (file.ownerId() != uint(::getuid()))
        return false;
#endif
    return !(file.permissions() & OPEN_TO_OTHERS);
}

QStringList remove_interrupted_writes(const QString& folder, const QStringList& target_patterns)
{
    static const QRegularExpression temporary_suffix(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    QStringList name_filters;
    for (const QString& pattern : target_patterns)
        name_filters << pattern + QStringLiteral(".??????");
    QStringList removed;
    const QDir directory(folder);
    for (const QString& name : directory.entryList(name_filters, QDir::Files | QDir::Hidden)) {
        const QString path = directory.filePath(name);
        // The filter's "?" stands for any character, so the expression narrows it: "a.ini.x_12yz"
        // passes the filter but stays, because of the underscore.
        if (temporary_suffix.match(name).hasMatch() && QFile::remove(path))
            removed << path;
    }
    return removed;
}

}  // namespace corvantis
