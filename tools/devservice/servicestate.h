#pragma once

#include "accountstore.h"
#include "computerstore.h"
#include "htpasswd.h"
#include "repositorystore.h"
#include "seedfile.h"
#include "statefile.h"

#include <QList>
#include <QString>

#include <mutex>

namespace corvantis::devservice {

class StorageServer;

// Everything the routes share: accounts, records, the store of the repositories and the REST storage
// server's credentials. Request handlers run on several threads; each holds lock() for the whole
// of its work on the state, and saves before it lets go.
class ServiceState {
public:
    ServiceState(StateFile state_file, RepositoryStore& repositories, StorageServer& storage, int maintenance_seconds);

    // Loads the state file, adds the seed accounts that it does not hold yet and readies the
    // repositories' storage for every account.
    StateLoadResult load(const QList<SeedAccount>& seed);

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }

    AccountStore& accounts() { return accounts_; }
    ComputerStore& computers() { return computers_; }
    RepositoryStore& repositories() { return repositories_; }
    // The record as the API answers it, with the storage of its account.
    QJsonObject answer_of(const ComputerRecord& record);
    // An address handed out instead of the storage's own, such as a test's proxy in front of it;
    // empty for the storage's own. Not kept in the state file.
    void set_storage_url(const QString& url) { storage_url_ = url; }
    int maintenance_seconds() const { return maintenance_seconds_; }

    // The storage server's view of the accounts: storage name and storage password hash.
    QList<HtpasswdEntry> storage_credentials() const;

    bool save() const;
    // After a change of an account's storage password.
    bool publish_storage_credentials();

private:
    std::mutex mutex_;
    StateFile state_file_;
    RepositoryStore& repositories_;
    StorageServer& storage_;
    int maintenance_seconds_;
    QString storage_url_;
    AccountStore accounts_;
    ComputerStore computers_;
};

}  // namespace corvantis::devservice
