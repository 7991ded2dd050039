/*
 * Puts a password into a private file that lives as long as its object. The constructor stops at
 * the first step that fails and leaves the reason in error_, whose emptiness is what ready()
 * reports.
 */
#include "account/passwordfile.h"

#include "core/atomicfile.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>

namespace corvantis {
namespace {

QString folder_template()
{
    // The parent folder has to exist, since QTemporaryDir creates only the last part of the path.
    QDir().mkpath(TMP_PATH());
    return QDir(TMP_PATH()).filePath(QStringLiteral("password-XXXXXX"));
}

}  // namespace

PasswordFile::PasswordFile(const QString& password)
    : folder_(folder_template())
{
    if (!folder_.isValid()) {
        error_ = QStringLiteral("no private folder for the password file: ") + folder_.errorString();
        return;
    }
    // The folder is made private before anything is put into it, whatever the umask allowed.
    if (!QFile::setPermissions(folder_.path(), PRIVATE_FOLDER)) {
        error_ = QStringLiteral("the password file's folder could not be made private");
        return;
    }
    path_ = QDir(folder_.path()).filePath(QStringLiteral("password.txt"));
    QFile file(path_);
    // NewOnly refuses a file that already exists, and the permissions are narrowed while the file
    // is still empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error_ = QStringLiteral("the password file could not be created: ") + file.errorString();
        return;
    }
    const QByteArray content = password.toUtf8();
    // Flushing brings a buffered write error to light while it can still be recorded.
    if (file.write(content) != content.size() || !file.flush())
        error_ = QStringLiteral("the password file could not be written: ") + file.errorString();
}

}  // namespace corvantis
