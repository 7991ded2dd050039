#include "servicestate.h"

#include "storageserver.h"

namespace corvantis::devservice {

ServiceState::ServiceState(StateFile state_file, RepositoryFolders folders, StorageServer& storage,
                           int maintenance_seconds)
    : state_file_(std::move(state_file))
    , folders_(std::move(folders))
    , storage_(storage)
    , maintenance_seconds_(maintenance_seconds)
{
}

StateLoadResult ServiceState::load(const QList<SeedAccount>& seed)
{
    const auto held = lock();
    StateLoadResult result = state_file_.load(accounts_, computers_);
    if (!result.ok)
        return result;
    for (const SeedAccount& account : seed) {
        if (!accounts_.find_by_name(account.username))
            accounts_.add(account.username, account.password, account.quota_bytes);
    }
    if (!save())
        return {false, QStringLiteral("cannot write the state file")};
    return result;
}

QList<HtpasswdEntry> ServiceState::storage_credentials() const
{
    QList<HtpasswdEntry> entries;
    for (const auto& [id, account] : accounts_.accounts())
        entries.append({account.storage_name(), account.storage_password_hash});
    return entries;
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
