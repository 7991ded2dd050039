#pragma once

#include <QString>

namespace corvantis::devservice {

// Account passwords are kept as salted PBKDF2-SHA256 digests:
// "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>".
QString hash_password(const QString& password);
bool verify_password(const QString& password, const QString& stored_hash);

}  // namespace corvantis::devservice
