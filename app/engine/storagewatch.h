#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace corvantis {

// Decides from the engine's standard error, line by line as it comes, whether the storage has
// failed the run: it refused the credentials, it no longer holds the repository's bucket, or it has
// not answered for longer than the engine's own retries are worth. Against S3 storage the engine does neither fail nor
// end on its own then: it retries for many minutes per command. Only the engine's own lines about
// its storage operations are read (engine/storageline.h): a line that quotes a path of the
// person's files decides nothing, whatever the path's words.
//
// Pure logic on one thread at a time: the time of each line, of each count of the child's writes
// and of each check is passed in, and nothing is read, written or ended here; the caller ends the
// child once failure() is set.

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
// has retried for this long without hearing of a success, and without a sign of life since, is
// given up, so that a backup pass against a storage that has gone ends within two minutes, the
// child's grace time included.
constexpr std::chrono::seconds STORAGE_OUTAGE_LIMIT{60};

// A retried upload of a whole pack is announced as a success only once it is through, which over
// a slow or limited uplink takes minutes; bytes the child writes meanwhile (to the storage's
// sockets, to restored files, to its cache) are its sign of life. Only writes count: against S3
// storage the engine reads a whole pack again for every attempt, also one that cannot connect.
// The amount is far above what the handshakes and requests of failing retries write in a minute
// and what can sit unread in the pipes between the child and the client, yet an upload limited
// to a few KiB/s writes it within the minute.
constexpr quint64 SIGN_OF_LIFE_BYTES = 256 * 1024;

class StorageWatch {
public:
    using Clock = std::chrono::steady_clock;

    // One line of standard error without its line end, read at `now`. A refusal fails the run at
    // once; a retry starts the outage's clock unless one is already running; a success stops it.
    void take_line(QByteArrayView line, Clock::time_point now);
    // The bytes the child has written to files and sockets so far, less its output that the client
    // has taken from the pipes, counted at `now`. While the outage's clock runs, a growth of
    // SIGN_OF_LIFE_BYTES since the clock started (or since the last sign of life) starts it afresh.
    void take_written(quint64 bytes, Clock::time_point now);
    // Fails the run when the outage's clock has run for longer than STORAGE_OUTAGE_LIMIT at `now`;
    // called also while no line comes, since the engine's pauses between retries grow.
    void check(Clock::time_point now);

    // Whether a retry is waiting for its success, so that counting the child's writes is worth it.
    bool outage_clock_running() const { return !failure_ && retrying_since_.has_value(); }

    // The first failure decided; it stays once set.
    const std::optional<StorageFailure>& failure() const { return failure_; }

private:
    std::optional<StorageFailure> failure_;
    std::optional<Clock::time_point> retrying_since_;
    // The writes counted when the clock last started; none until the first count after it.
    std::optional<quint64> written_mark_;
};

}  // namespace corvantis
