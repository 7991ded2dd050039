#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <map>

namespace corvantis::devservice {

struct ComputerRecord {
    qint64 id = 0;
    qint64 user_id = 0;
    QString name;
    QString uuid;  // "<storage name>/<name at creation>": also the repository's path on the storage
    QString restic_username;
    QString restic_password;
    QString client_version;
    QString operating_system;
    bool maintenance = false;
    // When a maintenance flag set by the maintenance call lapses (milliseconds since the epoch);
    // 0 keeps the flag until it is cleared.
    qint64 maintenance_until_ms = 0;
    QJsonValue last_backed_up_at = QJsonValue::Null;
    qint64 last_backed_up_num_files = 0;
    qint64 last_backed_up_size = 0;
    QDateTime created_at;
    QDateTime updated_at;

    bool under_maintenance(qint64 now_ms) const
    {
        return maintenance && (maintenance_until_ms == 0 || now_ms < maintenance_until_ms);
    }
    // The record as the API answers it, with the storage it lives on.
    QJsonObject to_answer(const QJsonObject& storage_entry, qint64 now_ms) const;
    // The record as the state file keeps it.
    QJsonObject to_stored() const;
    static ComputerRecord from_stored(const QJsonObject& object);
};

// The computer records of every account. Ids are unique across the service and never reused.
// Not synchronised: ServiceState guards it.
class ComputerStore {
public:
    ComputerRecord* find(qint64 id);
    // Only when the record belongs to that account.
    ComputerRecord* find_owned(qint64 id, qint64 user_id);
    QList<const ComputerRecord*> owned_by(qint64 user_id) const;
    QList<ComputerRecord*> owned_by(qint64 user_id);
    bool uuid_taken(qint64 user_id, const QString& uuid) const;

    ComputerRecord& add(ComputerRecord record);
    bool remove(qint64 id);

    QJsonObject to_json() const;
    bool load_json(const QJsonObject& object);

private:
    std::map<qint64, ComputerRecord> records_;
    qint64 next_id_ = 1;
};

}  // namespace corvantis::devservice
