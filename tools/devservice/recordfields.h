#pragma once

#include "accountstore.h"
#include "computerstore.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvantis::devservice {

struct FieldError {
    QString field;
    QString message;
};

struct NewRecordResult {
    std::optional<ComputerRecord> record;
    std::optional<FieldError> error;
};

// A record for the body of the create call. The uuid and the storage user name must name the
// account's own storage folder, and the storage password must be the account's: anything else
// could not reach the repository.
NewRecordResult record_from_create_body(const QJsonObject& body, const Account& account);

// Applies the fields of the update call that a client may change (name, client_version,
// operating_system and the last_backed_up_* totals); other fields are left alone. Changes
// nothing when a field is refused.
std::optional<FieldError> apply_record_update(ComputerRecord& record, const QJsonObject& body);

}  // namespace corvantis::devservice
