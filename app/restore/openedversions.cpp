/*
 * Names, makes and clears the private files in which old versions are opened. opened_version_path
 * gives the place, a folder named by the snapshot id with the file in it. prepare_opened_version
 * has to run before something is written there, and seal_opened_version once the content is whole.
 */
#include "restore/openedversions.h"

#include "core/atomicfile.h"
#include "core/paths.h"
#include "engine/snapshotid.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace corvantis {

QString OPENED_VERSIONS_PATH()
{
    return QDir(TMP_PATH()).filePath(QStringLiteral("opened"));
}

QString opened_version_path(const QString& snapshot_id, const QString& path)
{
    // Takes what follows the last slash: /home/a/notes.txt gives notes.txt, while a path that ends
    // in a slash gives an empty name and so no place. The names . and .. are refused because they
    // stand for folders.
    const QString name = path.section(QLatin1Char('/'), -1);
    if (!is_snapshot_id(snapshot_id) || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return QDir(OPENED_VERSIONS_PATH()).filePath(snapshot_id + QLatin1Char('/') + name);
}

Result prepare_opened_version(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    // The outer folder comes first, since the one for the backup lies inside it.
    if (!make_private_folder(OPENED_VERSIONS_PATH()) || !make_private_folder(folder))
        return Result::failure(QStringLiteral("The folder for opened versions could not be made: ") + folder);
    return Result::success();
}

Result seal_opened_version(const QString& file)
{
    if (!QFile::setPermissions(file, QFileDevice::ReadOwner))
        return Result::failure(QStringLiteral("An opened version could not be made read-only: ") + file);
    return Result::success();
}

void remove_opened_versions()
{
    // Read-only files in folders that stay writable go with the folder; a folder a file manager
    // made read-only is given back its owner's rights first.
    QDirIterator folders(OPENED_VERSIONS_PATH(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (folders.hasNext())
        QFile::setPermissions(folders.next(), PRIVATE_FOLDER);
    QDir(OPENED_VERSIONS_PATH()).removeRecursively();
}

}  // namespace corvantis
