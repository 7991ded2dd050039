#pragma once

#include "engine/storagewatch.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <optional>

namespace corvantis {

// The standard error of one engine child on its way to where it goes, read line by line through a
// StorageWatch on the way. Belongs to the thread that owns the child. A log file that cannot be
// opened or written is logged once, and the output meant for it is dropped; the watch still reads
// every line.
class EngineErrorOutput {
public:
    enum class Destination { LogFile, ClientError, Kept };
    // LogFile appends to log_file; ClientError writes to the client's own standard error; Kept
    // holds the output for kept().
    explicit EngineErrorOutput(Destination destination, const QString& log_file = QString());
    EngineErrorOutput(const EngineErrorOutput&) = delete;
    EngineErrorOutput& operator=(const EngineErrorOutput&) = delete;

    // Takes what the child has written since the last call and checks the outage's bound, also
    // when nothing came. Never waits.
    void drain(QProcess& process);
    // Once the child has ended: drains the rest and reads an unterminated last line.
    void finish(QProcess& process);

    const std::optional<StorageFailure>& storage_failure() const { return watch_.failure(); }
    // Destination Kept: everything the child wrote.
    const QByteArray& kept() const { return kept_; }

private:
    void give_up_log_file();
    void pass_on(const QByteArray& bytes);
    void read_lines(const QByteArray& bytes, StorageWatch::Clock::time_point now);

    Destination destination_;
    QFile log_file_;
    bool log_failed_ = false;
    QByteArray kept_;
    QByteArray partial_line_;
    StorageWatch watch_;
};

}  // namespace corvantis
