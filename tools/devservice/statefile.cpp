/*
 * Moves the accounts and the computer records between memory and one JSON file, with a temporary
 * file in between when saving.
 */
#include "statefile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace corvantis::devservice {

StateFile::StateFile(QString path)
    : path_(std::move(path))
{
}

StateLoadResult StateFile::load(AccountStore& accounts, ComputerStore& computers) const
{
    QFile file(path_);
    if (!file.exists())
        return {true, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("cannot read ") + path_};
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse_error);
    // Broken JSON, an empty file and a top-level array all end here, so damaged state is reported
    // and not taken for a first start.
    if (!document.isObject())
        return {false, path_ + QStringLiteral(" is not a JSON object: ") + parse_error.errorString()};
    const QJsonObject state = document.object();
    // A missing key reaches its store as an empty array or object. Accounts are loaded first, so
    // they may already be filled when the records are refused.
    if (!accounts.load_json(state.value(QStringLiteral("accounts")).toArray())
        || !computers.load_json(state.value(QStringLiteral("computers")).toObject()))
        return {false, path_ + QStringLiteral(" holds an invalid account or record")};
    return {true, {}};
}

bool StateFile::save(const AccountStore& accounts, const ComputerStore& computers) const
{
    const QJsonObject state{{QStringLiteral("accounts"), accounts.to_json()},
                            {QStringLiteral("computers"), computers.to_json()}};
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The permissions are narrowed before the first byte is written, so the passwords are not
    // readable by others in the temporary file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
    // A failed write makes commit() return false and leaves the old file in place, which is why
    // write() is not checked by itself.
    return file.commit();
}

}  // namespace corvantis::devservice
