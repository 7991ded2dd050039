#include "engine/storagewatch.h"

#include "engine/storageline.h"

#include <array>

namespace corvantis {
namespace {

struct Refusal {
    QByteArrayView marker;
    StorageFailure::Kind kind;
    QLatin1StringView cause;
};

// What the engine quotes of a storage that refuses the credentials or no longer has the repository's
// bucket, and the text that stands for it. S3 storage names the fault in its message, or by its
// error code alone where the answer has no body; the REST storage only answers with the HTTP
// status (and ends the engine itself for a missing repository).
constexpr std::array<Refusal, 11> REFUSALS{{
    {"The request signature we calculated does not match", StorageFailure::Kind::Refused,
     QLatin1StringView("the storage refused the secret key")},
    {"The access key ID you provided does not exist", StorageFailure::Kind::Refused,
     QLatin1StringView("the storage does not know the access key")},
    {"Access Denied", StorageFailure::Kind::Refused, QLatin1StringView("the storage denied access to the repository")},
    {"unexpected HTTP response (401)", StorageFailure::Kind::Refused,
     QLatin1StringView("the storage refused the user name or password")},
    {"unexpected HTTP response (403)", StorageFailure::Kind::Refused,
     QLatin1StringView("the storage denied access to the repository")},
    {"The specified bucket does not exist", StorageFailure::Kind::Missing,
     QLatin1StringView("the storage does not hold the repository")},
    {"Error response code SignatureDoesNotMatch", StorageFailure::Kind::Refused,
     QLatin1StringView("the storage refused the secret key")},
    {"Error response code InvalidAccessKeyId", StorageFailure::Kind::Refused,
     QLatin1StringView("the storage does not know the access key")},
    {"Error response code AccessDenied", StorageFailure::Kind::Refused,
     QLatin1StringView("the storage denied access to the repository")},
    {"Error response code UserSuspended", StorageFailure::Kind::Refused,
     QLatin1StringView("the storage has suspended the account")},
    {"Error response code NoSuchBucket", StorageFailure::Kind::Missing,
     QLatin1StringView("the storage does not hold the repository")},
}};

std::optional<StorageFailure> refusal_in(QByteArrayView error)
{
    for (const Refusal& refusal : REFUSALS) {
        if (error.contains(refusal.marker))
            return StorageFailure{refusal.kind, QString(refusal.cause)};
    }
    return std::nullopt;
}

}  // namespace

void StorageWatch::take_line(QByteArrayView line, Clock::time_point now)
{
    if (failure_)
        return;
    const StorageLine said = read_storage_line(line);
    switch (said.kind) {
    case StorageLine::Kind::Other:
        break;
    case StorageLine::Kind::Recovered:
        retrying_since_.reset();
        break;
    case StorageLine::Kind::Retrying:
    case StorageLine::Kind::Failed:
        failure_ = refusal_in(said.error);
        if (!failure_ && said.kind == StorageLine::Kind::Retrying && !retrying_since_) {
            retrying_since_ = now;
            written_mark_.reset();
        }
        break;
    }
    check(now);
}

void StorageWatch::take_written(quint64 bytes, Clock::time_point now)
{
    if (!outage_clock_running())
        return;
    // The count can fall back a little as the client empties the pipes; the mark follows it down.
    if (!written_mark_ || bytes < *written_mark_) {
        written_mark_ = bytes;
    } else if (bytes - *written_mark_ >= SIGN_OF_LIFE_BYTES) {
        written_mark_ = bytes;
        retrying_since_ = now;
    }
    check(now);
}

void StorageWatch::check(Clock::time_point now)
{
    if (failure_ || !retrying_since_ || now - *retrying_since_ <= STORAGE_OUTAGE_LIMIT)
        return;
    failure_ = StorageFailure{StorageFailure::Kind::Unreachable,
                              QStringLiteral("the storage could not be reached for %1 seconds")
                                  .arg(std::chrono::seconds(STORAGE_OUTAGE_LIMIT).count())};
}

}  // namespace corvantis
