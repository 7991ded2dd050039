/*
 * Hashes passwords with a new random salt each time and verifies one by repeating the derivation
 * with the salt and iteration count read from the stored text. Two hashes of the same password
 * therefore differ, and must be checked with verify_password rather than compared as strings.
 */
#include "passwordhash.h"

#include "secrets.h"

#include <QStringList>

#include <openssl/evp.h>

namespace corvantis::devservice {
namespace {

const QString SCHEME = QStringLiteral("pbkdf2-sha256");
// Applies to new hashes only: a stored hash carries its own count, so changing this keeps older
// ones verifiable.
constexpr int ITERATIONS = 20000;
constexpr int DIGEST_SIZE = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray digest(DIGEST_SIZE, Qt::Uninitialized);
    PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                      iterations, EVP_sha256(), DIGEST_SIZE, reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

}  // namespace

QString hash_password(const QString& password)
{
    const QByteArray salt = random_bytes(16);
    return QStringList{SCHEME, QString::number(ITERATIONS), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(password, salt, ITERATIONS).toBase64())}
        .join(QLatin1Char('$'));
}

bool verify_password(const QString& password, const QString& stored_hash)
{
    const QStringList parts = stored_hash.split(QLatin1Char('$'));
    // "$" is not in the base64 alphabet, so a well-formed hash splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != SCHEME)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // toInt() also reports failure for a count that overflows an int.
    if (!ok || iterations <= 0)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return secrets_equal(derive(password, salt, iterations), expected);
}

}  // namespace corvantis::devservice
