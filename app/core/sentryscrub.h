#pragma once

#include <QJsonObject>
#include <QString>

namespace corvantis {

inline const QString FILTERED = QStringLiteral("[Filtered]");

// Whether a field of this name holds a credential: password, secret, token, auth, access and
// storage keys, in any letter case and as part of a longer name (RESTIC_REST_PASSWORD, s3_key).
bool is_secret_key(const QString& key);

// The text without credentials that tend to end up in error messages: "password=..." and
// "token: ..." pairs, "Bearer ..." and "Authorization: ..." values, and "user:pass@" in addresses.
QString scrub_text(const QString& text);

// The event with every value under a secret key replaced by "[Filtered]", at any depth, and every
// other text passed through scrub_text.
QJsonObject scrub_event(const QJsonObject& event);

}  // namespace corvantis
