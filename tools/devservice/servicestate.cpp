/*
 * Joins the accounts, the computer records and their storage into the state that request handlers
 * work on. At start-up load() fills the stores from the state file, adds seed accounts, saves and
 * readies the storage. Later changes go through save(), and changed storage passwords also through
 * publish_storage_credentials(). Apart from load(), the methods here take no lock and count on the
 * caller to hold it.
 */
#include "servicestate.h"

#include "storageserver.h"

#include <QDateTime>

namespace corvantis::devservice {

ServiceState::ServiceState(StateFile state_file, RepositoryStore& repositories, StorageServer& storage,
                           int maintenance_seconds)
    : state_file_(std::move(state_file))
    , repositories_(repositories)
    , storage_(storage)
    , maintenance_seconds_(maintenance_seconds)
{
}

StateLoadResult ServiceState::load(const QList<SeedAccount>& seed)
{
    // The mutex is not recursive, so the caller must not already hold lock() here.
    const auto held = lock();
    StateLoadResult result = state_file_.load(accounts_, computers_);
    if (!result.ok)
        return result;
    for (const SeedAccount& account : seed) {
        // An account already in the state keeps its own password and quota, even when the seed
        // file gives others.
        if (!accounts_.find_by_name(account.username))
            accounts_.add(account.username, account.password, account.quota_bytes);
    }
    // The accounts reach the disk before storage is made for them, so a failure in prepare()
    // leaves them saved for the next start.
    if (!save())
        return {false, QStringLiteral("cannot write the state file")};
    if (!repositories_.prepare(accounts_))
        return {false, QStringLiteral("cannot prepare the repositories' storage for the accounts")};
    return result;
}

QList<HtpasswdEntry> ServiceState::storage_credentials() const
{
    QList<HtpasswdEntry> entries;
    for (const auto& [id, account] : accounts_.accounts())
        entries.append({account.storage_name(), account.storage_password_hash});
    return entries;
}

QJsonObject ServiceState::answer_of(const ComputerRecord& record)
{
    const Account* account = accounts_.find(record.user_id);
    QJsonObject storage = account ? repositories_.storage_entry(*account) : QJsonObject();
    // The replacement address goes only into an existing storage entry; an unknown account or an
    // empty entry stays empty.
    if (!storage.isEmpty() && !storage_url_.isEmpty())
        storage.insert(QStringLiteral("upload_url"), storage_url_);
    return record.to_answer(storage, QDateTime::currentMSecsSinceEpoch());
}

bool ServiceState::save() const
{
    return state_file_.save(accounts_, computers_);
}

bool ServiceState::publish_storage_credentials()
{
    return storage_.update_credentials(storage_credentials());
}

}  // namespace corvantis::devservice
