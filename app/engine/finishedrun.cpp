#include "engine/finishedrun.h"

#include "engine/enginelog.h"

namespace corvantis {
namespace {

// A broken engine can print megabytes without a line end; a log line or a report keeps the end of
// it, where the engine says why it stopped.
constexpr qsizetype CAPTURED_TEXT_LIMIT = 4000;

QString captured_text(const QByteArray& bytes)
{
    if (bytes.size() <= CAPTURED_TEXT_LIMIT)
        return QString::fromUtf8(bytes).simplified();
    return QStringLiteral("(%1 bytes, the last %2 of them:) ").arg(bytes.size()).arg(CAPTURED_TEXT_LIMIT)
        + QString::fromUtf8(bytes.right(CAPTURED_TEXT_LIMIT)).simplified();
}

}  // namespace

QString FinishedRun::summary() const
{
    QString status = started ? QStringLiteral("exit code %1").arg(exit_code) : start_error;
    if (storage_failure)
        status += QStringLiteral(", ended: ") + storage_failure->cause;
    return QStringLiteral("command: %1; %2; stdout: %3; stderr: %4")
        .arg(describe_command(command), status, captured_text(standard_output), captured_text(standard_error));
}

}  // namespace corvantis
