/*
 * Keeps the accounts in a map ordered by id and finds them by id, name, access token or password.
 * Passwords and tokens are stored as hashes, so the clear text of a token leaves the store once,
 * as the result of issue_token. A password change takes two calls: the first stores a pending hash
 * beside the current one, the second moves it into place. to_json and load_json carry the whole
 * state, a change under way included. The pointers and references handed out lead into the map
 * itself; they survive further additions, but not load_json, which clears it.
 */
#include "accountstore.h"

#include "htpasswd.h"
#include "passwordhash.h"
#include "secrets.h"

#include <QJsonObject>

namespace corvantis::devservice {
namespace {

// Older tokens of an account are forgotten beyond this many sign-ins.
constexpr int TOKENS_KEPT = 50;

// Qt::ISODate writes whole seconds, so a token's creation time loses its milliseconds on a save
// and reload.
QJsonObject token_to_json(const AccessToken& token)
{
    return {{QStringLiteral("name"), token.name},
            {QStringLiteral("digest"), token.digest},
            {QStringLiteral("created_at"), token.created_at.toString(Qt::ISODate)}};
}

// Keys of the lengths S3 services hand out; the key is upper-case by custom only.
void give_s3_keys(Account& account)
{
    // Key and secret are replaced as a pair: when load_json finds one of them missing, the other
    // is renewed as well.
    account.s3_key = random_text(20).toUpper();
    account.s3_secret = random_text(40);
}

AccessToken token_from_json(const QJsonObject& object)
{
    return {object.value(QStringLiteral("name")).toString(), object.value(QStringLiteral("digest")).toString(),
            QDateTime::fromString(object.value(QStringLiteral("created_at")).toString(), Qt::ISODate)};
}

}  // namespace

bool AccountStore::is_valid_username(const QString& username)
{
    // "." and ".." would name a directory itself or its parent once the name is used as a path
    // element.
    if (username.isEmpty() || username.size() > 200 || username == QLatin1String(".")
        || username == QLatin1String(".."))
        return false;
    for (const QChar c : username) {
        // Slashes would split the path, and a colon separates user and hash in an htpasswd line,
        // where a line break would start another entry.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.isSpace()
            || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

Account* AccountStore::find_by_name(const QString& username)
{
    // The scan runs in id order, so if two names differed just in case, the lower id would win.
    // add does not look for such a duplicate; its caller has to.
    for (auto& [id, account] : accounts_) {
        if (account.username.compare(username, Qt::CaseInsensitive) == 0)
            return &account;
    }
    return nullptr;
}

Account* AccountStore::find_by_token(const QString& access_token)
{
    // A request without a token must not get as far as the comparison.
    if (access_token.isEmpty())
        return nullptr;
    // The stored value is a digest, so the token presented is hashed the same way before
    // comparing.
    const QByteArray digest = sha256_hex(access_token.toUtf8()).toLatin1();
    for (auto& [id, account] : accounts_) {
        for (const AccessToken& token : account.tokens) {
            if (secrets_equal(token.digest.toLatin1(), digest))
                return &account;
        }
    }
    return nullptr;
}

Account* AccountStore::find(qint64 id)
{
    const auto found = accounts_.find(id);
    return found == accounts_.end() ? nullptr : &found->second;
}

Account* AccountStore::authenticate(const QString& username, const QString& password)
{
    Account* account = find_by_name(username);
    if (!account || password.isEmpty())
        return nullptr;
    // The result does not tell which password matched. complete_change depends on that difference
    // and so verifies the pending hash again.
    if (verify_password(password, account->password_hash))
        return account;
    if (account->changing_password() && verify_password(password, account->pending_password_hash))
        return account;
    return nullptr;
}

Account& AccountStore::add(const QString& username, const QString& password, qint64 quota_bytes)
{
    // One above the highest id, gaps left alone: after 1, 2 and 5 comes 6. An empty store starts
    // at 1, since load_json refuses ids of 0 or less.
    const qint64 id = accounts_.empty() ? 1 : accounts_.rbegin()->first + 1;
    Account& account = accounts_[id];
    account.id = id;
    account.username = username;
    account.password_hash = hash_password(password);
    // A second hash of the same password, in the htpasswd format. It has to be made here, because
    // the clear text is not kept and neither hash can be turned into the other.
    account.storage_password_hash = apr1_hash_with_new_salt(password);
    account.quota_bytes = quota_bytes;
    give_s3_keys(account);
    return account;
}

QString AccountStore::issue_token(Account& account, const QString& token_name)
{
    const QString token = random_text(60);
    account.tokens.append({token_name, sha256_hex(token.toUtf8()), QDateTime::currentDateTimeUtc()});
    // New tokens go to the end, so the front holds the oldest: with 50 kept, the next sign-in
    // drops the first. The loop also shortens a longer list that came from load_json.
    while (account.tokens.size() > TOKENS_KEPT)
        account.tokens.removeFirst();
    return token;
}

void AccountStore::begin_password_change(Account& account, const QString& new_password)
{
    // The current hash and the storage hash stay as they are, so the old password keeps working. A
    // second call would replace the pending hash; begin_change refuses it beforehand.
    account.pending_password_hash = hash_password(new_password);
}

void AccountStore::complete_password_change(Account& account, const QString& new_password)
{
    // Needs a change under way, or an empty hash would become the current one. new_password must
    // be the password behind the pending hash; it is not checked here but in complete_change.
    // Clearing the pending hash is what ends the change.
    account.password_hash = account.pending_password_hash;
    account.pending_password_hash.clear();
    account.storage_password_hash = apr1_hash_with_new_salt(new_password);
}

QJsonArray AccountStore::to_json() const
{
    QJsonArray array;
    for (const auto& [id, account] : accounts_) {
        QJsonArray tokens;
        for (const AccessToken& token : account.tokens)
            tokens.append(token_to_json(token));
        array.append(QJsonObject{{QStringLiteral("id"), account.id},
                                 {QStringLiteral("username"), account.username},
                                 {QStringLiteral("password_hash"), account.password_hash},
                                 {QStringLiteral("pending_password_hash"), account.pending_password_hash},
                                 {QStringLiteral("storage_password_hash"), account.storage_password_hash},
                                 {QStringLiteral("quota_bytes"), account.quota_bytes},
                                 {QStringLiteral("s3_key"), account.s3_key},
                                 {QStringLiteral("s3_secret"), account.s3_secret},
                                 {QStringLiteral("tokens"), tokens}});
    }
    return array;
}

bool AccountStore::load_json(const QJsonArray& array)
{
    // The former accounts are gone from here on, even if an entry is refused below. After a false
    // result the map holds just the entries before the refused one, so it must not be taken for
    // the full state.
    accounts_.clear();
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        Account account;
        account.id = object.value(QStringLiteral("id")).toInteger();
        account.username = object.value(QStringLiteral("username")).toString();
        account.password_hash = object.value(QStringLiteral("password_hash")).toString();
        account.pending_password_hash = object.value(QStringLiteral("pending_password_hash")).toString();
        account.storage_password_hash = object.value(QStringLiteral("storage_password_hash")).toString();
        account.quota_bytes = object.value(QStringLiteral("quota_bytes")).toInteger();
        account.s3_key = object.value(QStringLiteral("s3_key")).toString();
        account.s3_secret = object.value(QStringLiteral("s3_secret")).toString();
        // States saved before accounts had S3 keys get theirs now.
        if (account.s3_key.isEmpty() || account.s3_secret.isEmpty())
            give_s3_keys(account);
        for (const QJsonValue& token : object.value(QStringLiteral("tokens")).toArray())
            account.tokens.append(token_from_json(token.toObject()));
        // Missing or mistyped fields were read as 0 or empty text and are caught here. The id must
        // also be new, or a later entry would overwrite an earlier account.
        if (account.id <= 0 || !is_valid_username(account.username) || account.password_hash.isEmpty()
            || accounts_.count(account.id) != 0)
            return false;
        accounts_[account.id] = account;
    }
    return true;
}

}  // namespace corvantis::devservice
