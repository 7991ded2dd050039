#pragma once

#include "accountstore.h"
#include "computerstore.h"

#include <QJsonObject>
#include <QString>

namespace corvantis::devservice {

// Where the repositories of the computers live: the restic REST server's folders or the buckets
// of an S3 object gateway. Called from the request threads under the state lock; every call
// blocks until the storage has answered and reports failure as false (or -1 for a size).
class RepositoryStore {
public:
    virtual ~RepositoryStore() = default;

    // Readies the storage for the accounts (the gateway's users); called at start, under the lock.
    virtual bool prepare(const AccountStore& accounts) = 0;
    // The "storage" entry of a record's answer: its type, upload_url and what else the engine needs.
    virtual QJsonObject storage_entry(const Account& account) const = 0;
    virtual bool exists(const Account& account, const ComputerRecord& record) const = 0;
    // Bytes held by all of the account's repositories; -1 when the storage cannot tell.
    virtual qint64 bytes_used(const Account& account) const = 0;
    // Replaces the repository of `to` by a copy of the repository of `from`.
    virtual bool replace_with_copy(const Account& account, const ComputerRecord& from,
                                   const ComputerRecord& to) const = 0;
    virtual bool remove(const Account& account, const ComputerRecord& record) const = 0;
};

}  // namespace corvantis::devservice
