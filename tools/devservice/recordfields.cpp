/*
 * Checks the JSON bodies of the create and update calls and turns them into computer records. Each
 * function stops at the first field it refuses and returns that field with a message. Creation
 * builds a new record tied to the account, while an update works on a copy that replaces the
 * caller's record only after the last check.
 */
#include "recordfields.h"

#include "passwordhash.h"
#include "repositoryfolders.h"

namespace corvantis::devservice {
namespace {

FieldError required(const QString& field)
{
    return {field, QStringLiteral("The %1 field is required.").arg(field)};
}

// A whole number of at least 0, as a JSON number or as decimal text.
std::optional<qint64> count_value(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The cast drops the fraction, so comparing the result with the original finds it: 12.0
        // passes, while 12.5 becomes 12 and is refused.
        if (number >= 0 && number == static_cast<double>(static_cast<qint64>(number)))
            return static_cast<qint64>(number);
        return std::nullopt;
    }
    bool ok = false;
    // A bool, null, array or object gives an empty string here, which does not parse, so these are
    // refused along with "" and "-1".
    const qint64 number = value.toString().toLongLong(&ok);
    if (value.isString() && ok && number >= 0)
        return number;
    return std::nullopt;
}

}  // namespace

NewRecordResult record_from_create_body(const QJsonObject& body, const Account& account)
{
    for (const char* field : {"name", "uuid", "restic_username", "restic_password"}) {
        // A missing field reads as undefined, so absent, wrongly typed and empty values share the
        // "required" message.
        const QJsonValue value = body.value(QLatin1String(field));
        if (!value.isString() || value.toString().isEmpty())
            return {std::nullopt, required(QLatin1String(field))};
    }
    for (const char* field : {"operating_system", "client_version"}) {
        const QJsonValue value = body.value(QLatin1String(field));
        // These two may be absent and then stay empty in the record. An explicit null is not
        // undefined and is refused.
        if (!value.isUndefined() && !value.isString())
            return {
                std::nullopt,
                FieldError{QLatin1String(field), QStringLiteral("The %1 must be a string.").arg(QLatin1String(field))}};
    }
    ComputerRecord record;
    record.user_id = account.id;
    record.name = body.value(QStringLiteral("name")).toString();
    record.uuid = body.value(QStringLiteral("uuid")).toString();
    record.restic_username = body.value(QStringLiteral("restic_username")).toString();
    record.restic_password = body.value(QStringLiteral("restic_password")).toString();
    record.operating_system = body.value(QStringLiteral("operating_system")).toString();
    record.client_version = body.value(QStringLiteral("client_version")).toString();

    // The slash belongs to the prefix so that a longer name cannot match. For the storage name
    // "ann", "ann/laptop" passes and "annex/laptop" does not; "ann/../bob" has the right prefix
    // but fails the path check.
    const QString folder_prefix = account.storage_name() + QLatin1Char('/');
    if (!record.uuid.startsWith(folder_prefix) || !RepositoryFolders::is_safe_repository_path(record.uuid))
        return {std::nullopt,
                FieldError{QStringLiteral("uuid"),
                           QStringLiteral("The uuid must be the user name in lower case, \"/\" and a name.")}};
    if (record.restic_username != account.storage_name())
        return {std::nullopt,
                FieldError{QStringLiteral("restic_username"),
                           QStringLiteral("The restic username must be the user name in lower case.")}};
    // Runs the full key derivation, so the cheap comparisons above get to refuse first.
    if (!verify_password(record.restic_password, account.password_hash))
        return {std::nullopt,
                FieldError{QStringLiteral("restic_password"),
                           QStringLiteral("The restic password must be the account's password.")}};

    record.created_at = QDateTime::currentDateTimeUtc();
    // Copied rather than read from the clock again, so a new record has two equal times.
    record.updated_at = record.created_at;
    return {record, std::nullopt};
}

std::optional<FieldError> apply_record_update(ComputerRecord& record, const QJsonObject& body)
{
    // Edits go to this copy, so a refused count after a valid name leaves the caller's record as
    // it was.
    ComputerRecord changed = record;
    for (const char* field : {"name", "client_version", "operating_system"}) {
        const QJsonValue value = body.value(QLatin1String(field));
        if (value.isUndefined())
            continue;
        // An empty string is refused for the name alone; the other two fields can be cleared with
        // one.
        if (!value.isString() || (value.toString().isEmpty() && qstrcmp(field, "name") == 0))
            return FieldError{QLatin1String(field),
                              QStringLiteral("The %1 must be a non-empty string.").arg(QLatin1String(field))};
    }
    // toString() returns its argument when the value is not a string. After the loop above that
    // can only mean the field is absent, so the old value stays.
    changed.name = body.value(QStringLiteral("name")).toString(record.name);
    changed.client_version = body.value(QStringLiteral("client_version")).toString(record.client_version);
    changed.operating_system = body.value(QStringLiteral("operating_system")).toString(record.operating_system);

    const QJsonValue last_at = body.value(QStringLiteral("last_backed_up_at"));
    if (!last_at.isUndefined()) {
        // An absent field keeps the earlier time, whereas an explicit null overwrites it.
        if (!last_at.isString() && !last_at.isNull())
            return FieldError{QStringLiteral("last_backed_up_at"),
                              QStringLiteral("The last_backed_up_at must be a string or null.")};
        changed.last_backed_up_at = last_at;
    }
    // The pointers lead into `changed`, not `record`, so a valid file count is dropped too when
    // the size after it is refused.
    const std::pair<const char*, qint64*> counts[] = {{"last_backed_up_num_files", &changed.last_backed_up_num_files},
                                                      {"last_backed_up_size", &changed.last_backed_up_size}};
    for (const auto& [field, target] : counts) {
        const QJsonValue value = body.value(QLatin1String(field));
        if (value.isUndefined())
            continue;
        const std::optional<qint64> number = count_value(value);
        if (!number)
            return FieldError{QLatin1String(field),
                              QStringLiteral("The %1 must be a whole number.").arg(QLatin1String(field))};
        *target = *number;
    }
    // Moves even when the body holds none of the known fields, as with "{}".
    changed.updated_at = QDateTime::currentDateTimeUtc();
    record = changed;
    return std::nullopt;
}

}  // namespace corvantis::devservice
