#include "engine/storagewatch.h"

#include <QJsonDocument>
#include <QJsonObject>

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

constexpr QByteArrayView RETRYING = "returned error, retrying after";
constexpr QByteArrayView RETRY_WORKED = "operation successful after";

// A backup reports a file it could not read as a JSON line naming the file; the file's name is the
// person's, so words in it say nothing about the storage.
bool names_a_file(QByteArrayView line)
{
    if (!line.startsWith('{'))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray());
    return document.isObject() && document.object().contains(QLatin1String("item"));
}

}  // namespace

void StorageWatch::take_line(QByteArrayView line, Clock::time_point now)
{
    if (failure_)
        return;
    if (names_a_file(line))
        return;
    for (const Refusal& refusal : REFUSALS) {
        if (line.contains(refusal.marker)) {
            failure_ = StorageFailure{refusal.kind, QString(refusal.cause)};
            return;
        }
    }
    if (line.contains(RETRY_WORKED))
        retrying_since_.reset();
    else if (line.contains(RETRYING) && !retrying_since_)
        retrying_since_ = now;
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
