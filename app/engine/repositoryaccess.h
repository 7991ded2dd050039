#pragma once

#include "service/api.h"

#include <QString>

#include <optional>

namespace corvantis {

// What an engine command on a computer's repository needs: the computer's record from the service
// and the account password. Blocking (a service call, and the credential store when asked to
// read it): for workers only, never the GUI thread. Safe from several threads at once.
struct RepositoryAccess {
    // The record's fetch; without a record no engine command can run.
    ComputerFetch fetch;
    QString password;

    bool ready() const { return fetch.record.has_value(); }
    const QJsonObject& computer() const { return *fetch.record; }
};

// Fetches the record of `computer_id` and takes `password`, or, when that is nothing, the one in
// the credential store: an empty one when the store holds none, which the engine then refuses.
// The store is read only once there is a record. Without a record it logs the error
// "<failed> Could not get the computer: response code = <status>", `failed` saying whose work ends.
RepositoryAccess repository_access(qint64 computer_id, const std::optional<QString>& password, const QString& failed);
// This computer's repository, opened with the stored password; no record, and the error
// "<failed> This computer has no id at the service." logged, when the configuration holds no
// usable id.
RepositoryAccess this_computer_repository(const QString& failed);

}  // namespace corvantis
