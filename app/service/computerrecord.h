#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace corvantis {

// One computer of the account as the service describes it, read once where the answer arrives so
// that nothing further on looks a field up by name or guesses its type. A plain value; any thread.

// A REST server: the repository lies at the computer's uuid below the address, behind the
// record's user name and password.
struct RestStorage {
    QString url;
};

// S3 object storage: the repository is a bucket named after the account and the computer below
// the address, behind the storage's own key pair.
struct ObjectStorage {
    QString url;
    QString key_id;
    QString secret;
};

using Storage = std::variant<RestStorage, ObjectStorage>;

struct ComputerRecord {
    qint64 id = 0;
    QString name;
    QString uuid;
    qint64 user_id = 0;
    QString restic_username;
    // The storage's password and the repository's.
    QString restic_password;
    // The first storage the record lists; the others are never used.
    Storage storage;
    // Absent from the answers of a service that keeps no maintenance state.
    std::optional<bool> maintenance;
    // When the last complete backup was recorded, and its files and bytes; empty and 0 before the
    // first.
    QString last_backed_up_at;
    qint64 last_backed_up_num_files = 0;
    qint64 last_backed_up_size = 0;
    // The answer as it came, fields this client does not read included.
    QJsonObject json;
};

// A record, or why the answer is none this client can use. The refusal names the field and never
// quotes a value, since several of them are secrets.
struct [[nodiscard]] RecordReading {
    std::optional<ComputerRecord> record;
    QString refusal;
};

// Whole numbers may come as JSON numbers or as decimal text. Every field of the struct above must
// be there with its type, except maintenance and the last backup's (missing or null when there is
// none yet); a storage of a type other than "backup" and "backup_ceph" is refused.
RecordReading read_computer_record(const QJsonObject& answer);

}  // namespace corvantis
