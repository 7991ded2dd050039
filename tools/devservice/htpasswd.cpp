/*
 * Computes password hashes in Apache's "$apr1$" format, an MD5 scheme with a salt and 1000 rounds,
 * and writes them to a password file. apr1_hash gives the same text for the same password and
 * salt; apr1_hash_with_new_salt draws the salt and passes it on. write_htpasswd takes finished
 * hashes, replaces the file in one step and makes sure that its modification time moves forward.
 */
#include "htpasswd.h"

#include "secrets.h"

#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace corvantis::devservice {
namespace {

// A character's position is its six-bit value. The order differs from that of standard base64, so
// QByteArray::toBase64 can't take its place.
const char ITOA64[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const QByteArray MAGIC = QByteArrayLiteral("$apr1$");

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Good for one digest: finish closes the context, so nothing may be added after it and each digest
// needs a new object.
class Md5 {
public:
    Md5()
        : context_(EVP_MD_CTX_new())
    {
        EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr);
    }
    Md5& add(const QByteArray& data)
    {
        EVP_DigestUpdate(context_.get(), data.constData(), static_cast<size_t>(data.size()));
        return *this;
    }
    QByteArray finish()
    {
        QByteArray digest(16, Qt::Uninitialized);
        EVP_DigestFinal_ex(context_.get(), reinterpret_cast<unsigned char*>(digest.data()), nullptr);
        return digest;
    }

private:
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context_;
};

// Emits the lowest six bits first, the reverse of standard base64: the value 65 with two
// characters gives index 1 twice, so "//".
void append_base64_group(QByteArray& out, unsigned value, int characters)
{
    for (int i = 0; i < characters; ++i) {
        out.append(ITOA64[value & 0x3f]);
        value >>= 6;
    }
}

unsigned byte_at(const QByteArray& data, int index)
{
    // Where char is signed, a byte from 0x80 up would otherwise widen to a value with all high
    // bits set and spoil the groups it is combined into.
    return static_cast<unsigned char>(data[index]);
}

std::optional<timespec> modification_time(const QString& path)
{
    struct stat info { };
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_mtim;
}

bool later(const timespec& left, const timespec& right)
{
    return left.tv_sec != right.tv_sec ? left.tv_sec > right.tv_sec : left.tv_nsec > right.tv_nsec;
}

void move_past(const QString& path, timespec previous)
{
    const std::optional<timespec> current = modification_time(path);
    // A time equal to the previous one counts as not moved, which can happen when two writes fall
    // within the clock's granularity.
    if (!current || later(*current, previous))
        return;
    timespec moved = previous;
    moved.tv_nsec += 1000000;
    // Carries into the seconds: 999500000 ns plus one millisecond becomes the next second and
    // 500000 ns.
    if (moved.tv_nsec >= 1000000000) {
        moved.tv_sec += 1;
        moved.tv_nsec -= 1000000000;
    }
    const timespec times[2] = {moved, moved};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

}  // namespace

QString apr1_hash(const QString& password, const QString& salt_text)
{
    const QByteArray secret = password.toUtf8();
    // The format uses at most eight characters of salt; the shortened salt is also what goes into
    // the result.
    const QByteArray salt = salt_text.toLatin1().left(8);

    Md5 alternate;
    const QByteArray alternate_sum = alternate.add(secret).add(salt).add(secret).finish();
    Md5 main;
    main.add(secret).add(MAGIC).add(salt);
    // Adds as many bytes as the password has, repeating the 16-byte sum: for 20 bytes all 16 and
    // then the first 4.
    for (int left = static_cast<int>(secret.size()); left > 0; left -= 16)
        main.add(alternate_sum.left(std::min(left, 16)));
    // Walks the bits of the length from the lowest up. Length 5 (binary 101) adds a zero byte, the
    // first password byte and a zero byte; an empty password adds nothing.
    for (int bits = static_cast<int>(secret.size()); bits != 0; bits >>= 1)
        main.add((bits & 1) ? QByteArray(1, '\0') : secret.left(1));
    QByteArray sum = main.finish();

    for (int round = 0; round < 1000; ++round) {
        Md5 step;
        // Even rounds begin with the sum and end with the password, odd rounds the other way
        // round. Round 0 skips both additions between, and round 1 takes both.
        step.add((round & 1) ? secret : sum);
        if (round % 3)
            step.add(salt);
        if (round % 7)
            step.add(secret);
        step.add((round & 1) ? sum : secret);
        sum = step.finish();
    }

    QByteArray encoded;
    // The byte order is fixed by the format. Five groups of four characters and one of two make
    // 22; the fifth group ends with byte 5, and byte 11 is left over.
    append_base64_group(encoded, (byte_at(sum, 0) << 16) | (byte_at(sum, 6) << 8) | byte_at(sum, 12), 4);
    append_base64_group(encoded, (byte_at(sum, 1) << 16) | (byte_at(sum, 7) << 8) | byte_at(sum, 13), 4);
    append_base64_group(encoded, (byte_at(sum, 2) << 16) | (byte_at(sum, 8) << 8) | byte_at(sum, 14), 4);
    append_base64_group(encoded, (byte_at(sum, 3) << 16) | (byte_at(sum, 9) << 8) | byte_at(sum, 15), 4);
    append_base64_group(encoded, (byte_at(sum, 4) << 16) | (byte_at(sum, 10) << 8) | byte_at(sum, 5), 4);
    append_base64_group(encoded, byte_at(sum, 11), 2);
    return QString::fromLatin1(MAGIC + salt + '$' + encoded);
}

QString apr1_hash_with_new_salt(const QString& password)
{
    QByteArray salt;
    // 256 is a multiple of 64, so the mask favours no character of the alphabet.
    for (const char byte : random_bytes(8))
        salt.append(ITOA64[static_cast<unsigned char>(byte) & 0x3f]);
    return apr1_hash(password, QString::fromLatin1(salt));
}

bool write_htpasswd(const QString& path, const QList<HtpasswdEntry>& entries)
{
    // Has to be read before commit, which puts a new file in place of the old one.
    const std::optional<timespec> previous = modification_time(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before any hash is written, so that the temporary file is limited to its owner from then
    // on.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const HtpasswdEntry& entry : entries)
        file.write(entry.user.toUtf8() + ':' + entry.hash.toLatin1() + '\n');
    // QSaveFile remembers a failed write and commit then returns false, leaving the old file as it
    // was; that is why the writes above go unchecked.
    if (!file.commit())
        return false;
    // A reader that compares modification times then notices the new content even if the clock
    // stood still or was set back. A file that didn't exist before has nothing to move past.
    if (previous)
        move_past(path, *previous);
    return true;
}

}  // namespace corvantis::devservice
