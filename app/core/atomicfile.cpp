#include "core/atomicfile.h"

#include <QSaveFile>

namespace corvantis {

FileWriteResult write_file_atomically(const QString& path, const QByteArray& content,
                                      QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    const auto failure = [&] {
        return FileWriteResult{false, QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString())};
    };
    if (!file.open(QIODevice::WriteOnly))
        return failure();
    if (!file.setPermissions(permissions) || file.write(content) != content.size()) {
        const FileWriteResult result = failure();
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return failure();
    return {true, QString()};
}

}  // namespace corvantis
