#pragma once

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <optional>

namespace corvantis {

// Decides from the engine's standard error, line by line as it comes, whether the storage has
// failed the run: it refused the credentials, it no longer holds the repository's bucket, or it has
// not answered for longer than the engine's own retries are worth. Against S3 storage the engine does neither fail nor
// end on its own then: it retries for many minutes per command.
//
// Pure logic on one thread at a time: the time of each line and of each check is passed in, and
// nothing is read, written or ended here; the caller ends the child once failure() is set.

struct StorageFailure {
    // Missing: the S3 storage says the repository's bucket does not exist, which the engine
    // retries like any other answer although no retry can bring it back.
    enum class Kind { Refused, Missing, Unreachable };
    Kind kind = Kind::Refused;
    // One of the watch's own fixed English texts, never the engine's words, so that no key,
    // address or secret that the engine quotes can reach a log or a report.
    QString cause;
};

// The engine's own retries carry a short outage, and a retry that works is announced. A run that
// has retried for this long without hearing of a success is given up, so that a backup pass
// against a storage that has gone ends within two minutes, the child's grace time included.
constexpr std::chrono::seconds STORAGE_OUTAGE_LIMIT{60};

class StorageWatch {
public:
    using Clock = std::chrono::steady_clock;

    // One line of standard error without its line end, read at `now`. A refusal fails the run at
    // once; a retry starts the outage's clock unless one is already running; a success stops it.
    void take_line(QByteArrayView line, Clock::time_point now);
    // Fails the run when the outage's clock has run for longer than STORAGE_OUTAGE_LIMIT at `now`;
    // called also while no line comes, since the engine's pauses between retries grow.
    void check(Clock::time_point now);

    // The first failure decided; it stays once set.
    const std::optional<StorageFailure>& failure() const { return failure_; }

private:
    std::optional<StorageFailure> failure_;
    std::optional<Clock::time_point> retrying_since_;
};

}  // namespace corvantis
