#pragma once

#include "repositorystore.h"

#include <QString>

namespace corvantis::devservice {

class StorageServer;

// The storage folder that the restic REST server serves: one folder per account (its storage name)
// holding one repository folder per computer, at the computer's uuid.
class RepositoryFolders final : public RepositoryStore {
public:
    RepositoryFolders(QString storage_dir, const StorageServer& server);

    // "<storage name>/<name>[/<more>]" with no empty, "." or ".." element: such a path stays
    // inside the account's folder whatever it holds.
    static bool is_safe_repository_path(const QString& uuid);

    // The server reads its credentials from the accounts itself (ServiceState).
    bool prepare(const AccountStore&) override { return true; }
    QJsonObject storage_entry(const Account& account) const override;
    bool exists(const Account& account, const ComputerRecord& record) const override;
    // Bytes of every file in the account's folder.
    qint64 bytes_used(const Account& account) const override;
    bool replace_with_copy(const Account& account, const ComputerRecord& from, const ComputerRecord& to) const override;
    bool remove(const Account& account, const ComputerRecord& record) const override;

private:
    QString folder_of(const QString& uuid) const;
    bool folder_exists(const QString& uuid) const;
    bool remove_folder(const QString& uuid) const;

    QString storage_dir_;
    const StorageServer& server_;
};

}  // namespace corvantis::devservice
