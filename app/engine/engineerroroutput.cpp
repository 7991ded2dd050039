/*
 * Moves a child's standard error from its QProcess to the destination and, cut into lines, to the
 * storage watch. A drain takes one time stamp for all its steps: it forwards the new bytes, feeds
 * the whole lines, counts the child's writes and then lets the watch check its time bound. An
 * unfinished line stays in partial_line_ for the next call, and finish() hands over what is left
 * of it.
 */
#include "engine/engineerroroutput.h"

#include "core/logger.h"
#include "platform/processwrites.h"

#include <cstdio>

namespace corvantis {
namespace {

// A broken engine can print megabytes without a line end; the watch reads such a run in pieces.
constexpr qsizetype LONGEST_LINE = 64 * 1024;

}  // namespace

EngineErrorOutput::EngineErrorOutput(Destination destination, const QString& log_file)
    : destination_(destination)
    , log_file_(log_file)
{
    if (destination_ == Destination::LogFile && !log_file_.open(QIODevice::WriteOnly | QIODevice::Append))
        give_up_log_file();
}

void EngineErrorOutput::give_up_log_file()
{
    // Never reset, so pass_on() drops all later output and a failing log file is reported once,
    // not for each chunk.
    log_failed_ = true;
    get_logger().error(QStringLiteral("The engine's error output cannot be written to %1: %2")
                           .arg(log_file_.fileName(), log_file_.errorString()));
}

void EngineErrorOutput::drain(QProcess& process, qint64 output_taken)
{
    const auto now = StorageWatch::Clock::now();
    take_error_output(process, now);
    // Runs after the error output is taken, so that error_taken_ already holds this round's bytes
    // and they are not counted as a sign of storage traffic.
    count_writes(process, output_taken, now);
    watch_.check(now);
}

void EngineErrorOutput::finish(QProcess& process)
{
    const auto now = StorageWatch::Clock::now();
    take_error_output(process, now);
    if (!partial_line_.isEmpty())
        watch_.take_line(partial_line_, now);
    partial_line_.clear();
    watch_.check(now);
}

void EngineErrorOutput::take_error_output(QProcess& process, StorageWatch::Clock::time_point now)
{
    const QByteArray bytes = process.readAllStandardError();
    if (bytes.isEmpty())
        return;
    error_taken_ += bytes.size();
    pass_on(bytes);
    read_lines(bytes, now);
}

void EngineErrorOutput::count_writes(const QProcess& process, qint64 output_taken, StorageWatch::Clock::time_point now)
{
    if (!watch_.outage_clock_running() || process.state() != QProcess::Running)
        return;
    const std::optional<quint64> written = process_written_bytes(process.processId());
    if (!written)
        return;
    const quint64 taken = static_cast<quint64>(error_taken_ + output_taken);
    // With 5000 bytes written and 1200 of them taken as output, 3800 are passed on. The comparison
    // keeps the unsigned difference from wrapping when more was taken than the system reports as
    // written.
    watch_.take_written(*written > taken ? *written - taken : 0, now);
}

void EngineErrorOutput::pass_on(const QByteArray& bytes)
{
    switch (destination_) {
    case Destination::LogFile:
        if (log_failed_)
            return;
        // Flushed at once, so that the log shows what the engine said even if the client dies.
        if (log_file_.write(bytes) != bytes.size() || !log_file_.flush())
            give_up_log_file();
        return;
    case Destination::ClientError:
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
        return;
    case Destination::Kept:
        kept_ += bytes;
        return;
    }
}

void EngineErrorOutput::read_lines(const QByteArray& bytes, StorageWatch::Clock::time_point now)
{
    partial_line_ += bytes;
    qsizetype start = 0;
    // For "ab\r\ncd" the watch gets "ab", start becomes 4, and "cd" waits for the next call.
    for (qsizetype end = partial_line_.indexOf('\n'); end >= 0; end = partial_line_.indexOf('\n', start)) {
        QByteArrayView line(partial_line_.constData() + start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        watch_.take_line(line, now);
        start = end + 1;
    }
    partial_line_.remove(0, start);
    // A rest of exactly 65536 bytes is still kept; one byte more and it goes to the watch as if it
    // were a line.
    if (partial_line_.size() > LONGEST_LINE) {
        watch_.take_line(partial_line_, now);
        partial_line_.clear();
    }
}

}  // namespace corvantis
