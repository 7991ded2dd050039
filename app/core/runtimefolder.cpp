/*
 * Checks the login's runtime folder and derives the names used inside it, without creating
 * anything.
 */
#include "core/runtimefolder.h"

#include "core/atomicfile.h"
#include "core/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace corvantis {

std::optional<QString> private_runtime_folder()
{
#ifdef Q_OS_UNIX
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return std::nullopt;
    const QFileInfo info(folder);
    if (!info.isDir() || !private_to_user(info))
        return std::nullopt;
    return folder;
#else
    return std::nullopt;
#endif
}

QString program_runtime_folder(const QString& runtime_folder)
{
    return QDir(runtime_folder).filePath(QStringLiteral("corvantis"));
}

QString home_folder_key()
{
    const QFileInfo home(HOME_PATH());
    // Resolving symbolic links gives one folder reached by two names the same key. The result is
    // empty while the folder does not exist, hence the absolute path below.
    const QString canonical = home.canonicalFilePath();
    const QString path = canonical.isEmpty() ? home.absoluteFilePath() : canonical;
    // Sixteen hex digits are the first 8 bytes of the hash.
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

}  // namespace corvantis
