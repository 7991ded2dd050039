/*
 * Reads the seed accounts from a JSON array, all or nothing: the first invalid entry refuses the
 * whole file and no account is handed on.
 */
#include "seedfile.h"

#include "accountstore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvantis::devservice {

SeedReadResult read_seed_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, {}, QStringLiteral("cannot read the seed file ") + path};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return {false, {}, QStringLiteral("the seed file is not a JSON array: ") + path};
    SeedReadResult result{true, {}, {}};
    for (const QJsonValue& value : document.array()) {
        // An entry that is not an object turns into an empty one here, and its empty password then
        // refuses it.
        const QJsonObject object = value.toObject();
        // The -1 stands in for a quota that is missing or not an integer, so it fails the check
        // below, while an explicit 0 passes.
        const SeedAccount account{object.value(QStringLiteral("username")).toString(),
                                  object.value(QStringLiteral("password")).toString(),
                                  object.value(QStringLiteral("quota_bytes")).toInteger(-1)};
        if (!AccountStore::is_valid_username(account.username) || account.password.isEmpty() || account.quota_bytes < 0)
            return {false, {}, QStringLiteral("the seed file holds an invalid account: ") + path};
        result.accounts.append(account);
    }
    return result;
}

}  // namespace corvantis::devservice
