/*
 * Builds random text from OpenSSL's random bytes, hashes data to hex and compares secrets; a
 * failed random source ends in an exception, which passes through random_text as well.
 */
#include "secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace corvantis::devservice {

QByteArray random_bytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw std::runtime_error("the random source failed");
    return bytes;
}

QString random_text(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The sizeof counts the closing NUL, so one is taken off: 62 characters, and 256 - 8 = 248
    // usable byte values, four for each character.
    constexpr int alphabet_size = sizeof(alphabet) - 1;
    // Bytes from 248 up are dropped so that every character is equally likely.
    constexpr int usable_limit = 256 - 256 % alphabet_size;
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        // Each round draws length bytes, and a dropped byte costs another round. Byte 247 gives
        // index 61, the character 9.
        for (const char byte : random_bytes(length)) {
            const int value = static_cast<unsigned char>(byte);
            if (value < usable_limit && text.size() < length)
                text.append(QLatin1Char(alphabet[value % alphabet_size]));
        }
    }
    return text;
}

QString sha256_hex(const QByteArray& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.constData(), static_cast<size_t>(data.size()), digest, &size, EVP_sha256(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(size)).toHex());
}

bool secrets_equal(const QByteArray& left, const QByteArray& right)
{
    // CRYPTO_memcmp takes one length for both sides, so the sizes must match first; differing
    // sizes answer at once.
    return left.size() == right.size()
        && CRYPTO_memcmp(left.constData(), right.constData(), static_cast<size_t>(left.size())) == 0;
}

}  // namespace corvantis::devservice
