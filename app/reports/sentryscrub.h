#pragma once

#include <QJsonObject>
#include <QString>

namespace corvantis {

// The text without credentials that tend to end up in error messages: "password=..." and
// "token: ..." pairs, "Bearer ..." and "Authorization: ..." values, and "user:pass@" in addresses.
QString scrub_text(const QString& text);

// The event with every value under a secret key replaced by the secret mask (core/secrets.h), at any depth, and every
// other text passed through scrub_text.
QJsonObject scrub_event(const QJsonObject& event);

}  // namespace corvantis
