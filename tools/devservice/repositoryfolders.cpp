/*
 * Keeps repositories as plain folders below the storage folder, at the path the computer's uuid
 * gives. Since that uuid becomes part of a file path, the operations on a single repository check
 * it with is_safe_repository_path before they touch the disk. Replacing a repository builds the
 * copy under a temporary name first, then removes the old folder and renames the copy into its
 * place.
 */
#include "repositoryfolders.h"

#include "secrets.h"
#include "storageserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace corvantis::devservice {
namespace {

bool copy_tree(const QString& source, const QString& target)
{
    if (!QDir().mkpath(target))
        return false;
    // Hidden entries are included so that the copy is complete; symbolic links are left out.
    QDirIterator entries(source, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        // With source "/s/a" and target "/s/b", the entry "/s/a/data/00" is copied to
        // "/s/b/data/00".
        const QString copy = target + QLatin1Char('/') + QDir(source).relativeFilePath(entry.filePath());
        // QFile::copy does not overwrite, so a file already present in the target makes the whole
        // copy fail.
        const bool copied = entry.isDir() ? QDir().mkpath(copy) : QFile::copy(entry.filePath(), copy);
        if (!copied)
            return false;
    }
    return true;
}

}  // namespace

RepositoryFolders::RepositoryFolders(QString storage_dir, const StorageServer& server)
    : storage_dir_(std::move(storage_dir))
    , server_(server)
{
}

QJsonObject RepositoryFolders::storage_entry(const Account&) const
{
    return {{QStringLiteral("type"), QStringLiteral("backup")}, {QStringLiteral("upload_url"), server_.url()}};
}

bool RepositoryFolders::is_safe_repository_path(const QString& uuid)
{
    const QStringList parts = uuid.split(QLatin1Char('/'));
    // A single element such as "ann" would name the account's whole folder, and removing it would
    // take all of its repositories along.
    if (parts.size() < 2)
        return false;
    for (const QString& part : parts) {
        // Empty elements come from a leading, trailing or doubled slash, as in "/ann/pc",
        // "ann/pc/" and "ann//pc".
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        for (const QChar c : part) {
            if (c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
                return false;
        }
    }
    return true;
}

QString RepositoryFolders::folder_of(const QString& uuid) const
{
    return storage_dir_ + QLatin1Char('/') + uuid;
}

bool RepositoryFolders::exists(const Account&, const ComputerRecord& record) const
{
    return folder_exists(record.uuid);
}

bool RepositoryFolders::folder_exists(const QString& uuid) const
{
    return is_safe_repository_path(uuid) && QFileInfo(folder_of(uuid)).isDir();
}

qint64 RepositoryFolders::bytes_used(const Account& account) const
{
    qint64 total = 0;
    // A folder that does not exist yet yields no entries, so such an account counts 0 bytes.
    QDirIterator files(storage_dir_ + QLatin1Char('/') + account.storage_name(),
                       QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        total += files.fileInfo().size();
    }
    return total;
}

bool RepositoryFolders::replace_with_copy(const Account&, const ComputerRecord& from, const ComputerRecord& to) const
{
    const QString& from_uuid = from.uuid;
    const QString& to_uuid = to.uuid;
    if (!folder_exists(from_uuid) || !is_safe_repository_path(to_uuid))
        return false;
    const QString target = folder_of(to_uuid);
    // Copied beside the target first, so that a failed copy leaves the old repository whole.
    const QString staging = target + QStringLiteral(".inheriting-") + random_text(8);
    // The staging folder has the same parent as the target, so the rename below stays within one
    // folder, and creating it also creates any parent that is missing.
    if (!copy_tree(folder_of(from_uuid), staging)) {
        QDir(staging).removeRecursively();
        return false;
    }
    // QDir::rename does not replace an existing folder, so the old repository has to go first.
    if (!remove_folder(to_uuid) || !QDir().rename(staging, target)) {
        QDir(staging).removeRecursively();
        return false;
    }
    return true;
}

bool RepositoryFolders::remove(const Account&, const ComputerRecord& record) const
{
    return remove_folder(record.uuid);
}

bool RepositoryFolders::remove_folder(const QString& uuid) const
{
    if (!is_safe_repository_path(uuid))
        return false;
    QDir folder(folder_of(uuid));
    // A folder that is already gone counts as removed, so a repeated removal succeeds and a copy
    // can go to a uuid that has no repository yet.
    return !folder.exists() || folder.removeRecursively();
}

}  // namespace corvantis::devservice
