#pragma once

#include <QString>

namespace corvantis::devservice {

// The storage folder that the storage server serves: one folder per account (its storage name)
// holding one repository folder per computer, at the computer's uuid.
class RepositoryFolders {
public:
    explicit RepositoryFolders(QString storage_dir);

    // "<storage name>/<name>[/<more>]" with no empty, "." or ".." element: such a path stays
    // inside the account's folder whatever it holds.
    static bool is_safe_repository_path(const QString& uuid);

    const QString& storage_dir() const { return storage_dir_; }
    bool exists(const QString& uuid) const;
    // Bytes of every file in the account's folder.
    qint64 bytes_used(const QString& storage_name) const;
    // Replaces the repository at to_uuid by a copy of the one at from_uuid.
    bool replace_with_copy(const QString& from_uuid, const QString& to_uuid) const;
    bool remove(const QString& uuid) const;

private:
    QString folder_of(const QString& uuid) const;

    QString storage_dir_;
};

}  // namespace corvantis::devservice
