#pragma once

#include <QByteArray>
#include <QString>

namespace corvantis::devservice {

// Letters and digits drawn from the system's cryptographic random source.
QString random_text(int length);
QByteArray random_bytes(int count);
// Hex SHA-256, used to keep access tokens only as digests.
QString sha256_hex(const QByteArray& data);
// Compares in time independent of where the texts differ.
bool secrets_equal(const QByteArray& left, const QByteArray& right);

}  // namespace corvantis::devservice
