#pragma once

#include "engine/storagewatch.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <optional>

namespace corvantis {

// The standard error of one engine child on its way to where it goes, read line by line through a
// StorageWatch on the way, together with the count of what the child writes while the watch waits
// for a retry to work (platform/processwrites.h). Belongs to the thread that owns the child. A log
// file that cannot be opened or written is logged once, and the output meant for it is dropped;
// the watch still reads every line.
class EngineErrorOutput {
public:
    enum class Destination { LogFile, ClientError, Kept };
    // LogFile appends to log_file; ClientError writes to the client's own standard error; Kept
    // holds the output for kept().
    explicit EngineErrorOutput(Destination destination, const QString& log_file = QString());
    EngineErrorOutput(const EngineErrorOutput&) = delete;
    EngineErrorOutput& operator=(const EngineErrorOutput&) = delete;

    // Takes what the child has written since the last call and checks the outage's bound, also
    // when nothing came. output_taken: the bytes of standard output the client has taken from the
    // child so far (read, or waiting in the QProcess's buffer), which are the child's writes too
    // but no sign that its storage answers. Never waits.
    void drain(QProcess& process, qint64 output_taken);
    // Once the child has ended: drains the rest and reads an unterminated last line.
    void finish(QProcess& process);

    const std::optional<StorageFailure>& storage_failure() const { return watch_.failure(); }
    // Destination Kept: everything the child wrote.
    const QByteArray& kept() const { return kept_; }

private:
    void give_up_log_file();
    void pass_on(const QByteArray& bytes);
    void take_error_output(QProcess& process, StorageWatch::Clock::time_point now);
    void read_lines(const QByteArray& bytes, StorageWatch::Clock::time_point now);
    void count_writes(const QProcess& process, qint64 output_taken, StorageWatch::Clock::time_point now);

    Destination destination_;
    QFile log_file_;
    bool log_failed_ = false;
    QByteArray kept_;
    QByteArray partial_line_;
    qint64 error_taken_ = 0;
    StorageWatch watch_;
};

}  // namespace corvantis
