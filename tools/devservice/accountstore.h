#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <map>

namespace corvantis::devservice {

struct AccessToken {
    QString name;
    QString digest;  // SHA-256 of the token: the token itself is never stored
    QDateTime created_at;
};

struct Account {
    qint64 id = 0;
    QString username;  // as seeded; compared without regard to case
    QString password_hash;
    // The password being introduced by a change under way; both it and the current one
    // authenticate the account until the change is completed.
    QString pending_password_hash;
    // The storage server's hash of the password that the records carry.
    QString storage_password_hash;
    qint64 quota_bytes = 0;
    QList<AccessToken> tokens;
    // The account's key pair on an S3 object storage; unused while repositories live on the REST server.
    QString s3_key;
    QString s3_secret;

    // The account's name on the storage server and first part of its repositories' paths.
    QString storage_name() const { return username.toLower(); }
    bool changing_password() const { return !pending_password_hash.isEmpty(); }
};

// The accounts of the service. Not synchronised: ServiceState guards it.
class AccountStore {
public:
    // A name that is safe as a path element of the storage and as an htpasswd user.
    static bool is_valid_username(const QString& username);

    Account* find(qint64 id);
    Account* find_by_name(const QString& username);
    Account* find_by_token(const QString& access_token);
    // Either password while a change is under way.
    Account* authenticate(const QString& username, const QString& password);

    Account& add(const QString& username, const QString& password, qint64 quota_bytes);
    // A fresh access token of 60 letters and digits; only its digest is kept.
    QString issue_token(Account& account, const QString& token_name);

    void begin_password_change(Account& account, const QString& new_password);
    void complete_password_change(Account& account, const QString& new_password);

    const std::map<qint64, Account>& accounts() const { return accounts_; }

    QJsonArray to_json() const;
    bool load_json(const QJsonArray& array);

private:
    std::map<qint64, Account> accounts_;
};

}  // namespace corvantis::devservice
