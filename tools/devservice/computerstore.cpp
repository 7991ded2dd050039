/*
 * Keeps computer records in a map ordered by id and turns them into JSON in two forms, one to
 * store and one to answer with. The stored form is the base: the answer is derived from it, and
 * from_stored reads it back. Lookups hand out pointers into the map, so changes made through them
 * take effect in the store at once. Such a pointer outlives the adding of other records, but not
 * the removal of its own record or a call of load_json.
 */
#include "computerstore.h"

#include <algorithm>

namespace corvantis::devservice {
namespace {

QString timestamp(const QDateTime& time)
{
    // Always UTC, so the text ends in "Z" and does not depend on the machine's time zone. An
    // invalid time gives an empty string, which from_stored reads back as an invalid time.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

QJsonObject ComputerRecord::to_answer(const QJsonObject& storage_entry, qint64 now_ms) const
{
    // Every field added to to_stored also shows up in the answer unless it is removed here.
    QJsonObject object = to_stored();
    object.remove(QStringLiteral("maintenance_until_ms"));
    // Replaces the raw flag by its effective value: with the flag set, a lapse time of 5000 and
    // now_ms at 6000 the answer says false, although the stored flag is still true.
    object.insert(QStringLiteral("maintenance"), under_maintenance(now_ms));
    object.insert(QStringLiteral("storage"), QJsonArray{storage_entry});
    return object;
}

QJsonObject ComputerRecord::to_stored() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("user_id"), user_id},
            {QStringLiteral("name"), name},
            {QStringLiteral("uuid"), uuid},
            {QStringLiteral("restic_username"), restic_username},
            {QStringLiteral("restic_password"), restic_password},
            {QStringLiteral("client_version"), client_version},
            {QStringLiteral("operating_system"), operating_system},
            {QStringLiteral("maintenance"), maintenance},
            {QStringLiteral("maintenance_until_ms"), maintenance_until_ms},
            {QStringLiteral("last_backed_up_at"), last_backed_up_at},
            {QStringLiteral("last_backed_up_num_files"), last_backed_up_num_files},
            {QStringLiteral("last_backed_up_size"), last_backed_up_size},
            {QStringLiteral("created_at"), timestamp(created_at)},
            {QStringLiteral("updated_at"), timestamp(updated_at)}};
}

// Missing fields don't fail here but become 0, false or empty; load_json rejects the records that
// can't do without them.
ComputerRecord ComputerRecord::from_stored(const QJsonObject& object)
{
    ComputerRecord record;
    record.id = object.value(QStringLiteral("id")).toInteger();
    record.user_id = object.value(QStringLiteral("user_id")).toInteger();
    record.name = object.value(QStringLiteral("name")).toString();
    record.uuid = object.value(QStringLiteral("uuid")).toString();
    record.restic_username = object.value(QStringLiteral("restic_username")).toString();
    record.restic_password = object.value(QStringLiteral("restic_password")).toString();
    record.client_version = object.value(QStringLiteral("client_version")).toString();
    record.operating_system = object.value(QStringLiteral("operating_system")).toString();
    record.maintenance = object.value(QStringLiteral("maintenance")).toBool();
    record.maintenance_until_ms = object.value(QStringLiteral("maintenance_until_ms")).toInteger();
    const QJsonValue last = object.value(QStringLiteral("last_backed_up_at"));
    // A missing key reads as undefined, and inserting an undefined value into a QJsonObject drops
    // the key. Turning it into null keeps the field present in both JSON forms.
    record.last_backed_up_at = last.isString() ? last : QJsonValue(QJsonValue::Null);
    record.last_backed_up_num_files = object.value(QStringLiteral("last_backed_up_num_files")).toInteger();
    record.last_backed_up_size = object.value(QStringLiteral("last_backed_up_size")).toInteger();
    record.created_at = QDateTime::fromString(object.value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs);
    record.updated_at = QDateTime::fromString(object.value(QStringLiteral("updated_at")).toString(), Qt::ISODateWithMs);
    return record;
}

ComputerRecord* ComputerStore::find(qint64 id)
{
    const auto found = records_.find(id);
    return found == records_.end() ? nullptr : &found->second;
}

ComputerRecord* ComputerStore::find_owned(qint64 id, qint64 user_id)
{
    ComputerRecord* record = find(id);
    // Null stands for an unknown id as well as for another account's record, so a caller can't
    // tell the two apart.
    return record && record->user_id == user_id ? record : nullptr;
}

QList<const ComputerRecord*> ComputerStore::owned_by(qint64 user_id) const
{
    // Follows the map's order, so the records come by ascending id; an account without computers
    // gives an empty list.
    QList<const ComputerRecord*> owned;
    for (const auto& [id, record] : records_) {
        if (record.user_id == user_id)
            owned.append(&record);
    }
    return owned;
}

QList<ComputerRecord*> ComputerStore::owned_by(qint64 user_id)
{
    QList<ComputerRecord*> owned;
    for (auto& [id, record] : records_) {
        if (record.user_id == user_id)
            owned.append(&record);
    }
    return owned;
}

// Compares within one account only and with case, so two accounts may hold the same uuid. add
// doesn't check this itself.
bool ComputerStore::uuid_taken(qint64 user_id, const QString& uuid) const
{
    for (const ComputerRecord* record : owned_by(user_id)) {
        if (record->uuid == uuid)
            return true;
    }
    return false;
}

ComputerRecord& ComputerStore::add(ComputerRecord record)
{
    // Whatever id the caller set is overwritten.
    record.id = next_id_++;
    // std::move is only a cast, so record.id is still intact when it picks the slot. The returned
    // reference is to the record in the map, not to the argument.
    return records_[record.id] = std::move(record);
}

bool ComputerStore::remove(qint64 id)
{
    // next_id_ stays as it is, so the freed id is not handed out again.
    return records_.erase(id) != 0;
}

QJsonObject ComputerStore::to_json() const
{
    QJsonArray records;
    for (const auto& [id, record] : records_)
        records.append(record.to_stored());
    // next_id has to be stored beside the records: after 1, 2 and 3 were added and 3 removed, the
    // records alone would suggest 3 again, while next_id_ is 4.
    return {{QStringLiteral("next_id"), next_id_}, {QStringLiteral("records"), records}};
}

// Replaces the whole content. The old records are gone even when this returns false, and those
// read before the rejected one remain.
bool ComputerStore::load_json(const QJsonObject& object)
{
    records_.clear();
    next_id_ = object.value(QStringLiteral("next_id")).toInteger(1);
    for (const QJsonValue& value : object.value(QStringLiteral("records")).toArray()) {
        ComputerRecord record = ComputerRecord::from_stored(value.toObject());
        // An id that is missing reads as 0 and is rejected here, as are an empty uuid and a
        // repeated id.
        if (record.id <= 0 || record.uuid.isEmpty() || records_.count(record.id) != 0)
            return false;
        // Lifts a counter that is absent or too low: a next_id of 3 with a record of id 5 becomes
        // 6.
        next_id_ = std::max(next_id_, record.id + 1);
        records_[record.id] = record;
    }
    return true;
}

}  // namespace corvantis::devservice
