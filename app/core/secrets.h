#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// One notion of "secret" for everything that leaves the program as text: log lines, error
// reports and the logged environment of the engine. Pure functions, safe from any thread.

// What stands where a secret was.
inline const QString SECRET_MASK = QStringLiteral("***");

// Whether a member, field, header or variable of this name holds a credential: the name holds
// one of the words that make a name secret (password, token, storage and access keys and their
// kin) in any letter case, "-" read as "_" (RESTIC_REST_PASSWORD, s3_key, X-Auth-Token).
bool is_secret_name(const QString& name);

// A regular-expression fragment that matches a whole name is_secret_name accepts, for finding
// "name": value and name=value pairs in free text; use it case-insensitively.
QString secret_name_pattern();

// The text with every occurrence of each non-empty secret replaced by SECRET_MASK.
QString mask_secrets(QString text, const QStringList& secrets);

}  // namespace corvantis
