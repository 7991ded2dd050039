/*
 * Runs a BackupThread through one pass, using the growth of the general log to tell when it is
 * over, and returns its signals and log text as a CyclePass.
 */
#include "cyclepass.h"

#include "core/logger.h"
#include "core/status.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

namespace corvantis::test {
namespace {

constexpr int PASS_TIMEOUT_MS = 120000;
constexpr int JOIN_TIMEOUT_MS = 30000;
const QString SKIPPED = QStringLiteral("Skipped backup (on 'Manual').");

QString general_log()
{
    return read_text_file(get_logger().target());
}

}  // namespace

bool CyclePass::ran_the_engine() const
{
    return log.contains(QStringLiteral("Inside execute_restic_backup_command"));
}

CyclePass run_backup_pass()
{
    CyclePass pass;
    const qsizetype logged_before = general_log().size();
    BackupThread thread(true, std::chrono::milliseconds(100));
    const QSignalSpy completed(&thread, &BackupThread::backup_complete);
    const QSignalSpy api_errors(&thread, &BackupThread::api_error);
    const QSignalSpy space_limits(&thread, &BackupThread::space_limit);
    const QSignalSpy outcomes(&thread, &BackupThread::pass_ended);
    thread.start();
    // Searching only past the earlier length keeps a skip line from a previous run from ending the
    // wait at once.
    pass.ended = QTest::qWaitFor([logged_before] { return general_log().mid(logged_before).contains(SKIPPED); },
                                 PASS_TIMEOUT_MS);
    // Stopped and joined before the log and the spies are read, so the thread is no longer adding
    // to them. This also happens after a timeout, when ended is false.
    thread.request_stop();
    thread.wait(JOIN_TIMEOUT_MS);
    pass.log = general_log().mid(logged_before);
    pass.completed = static_cast<int>(completed.size());
    pass.api_errors = static_cast<int>(api_errors.size());
    pass.space_limits = static_cast<int>(space_limits.size());
    for (const QList<QVariant>& arguments : outcomes)
        pass.outcomes.append(arguments.at(0).value<BackupThread::Outcome>());
    return pass;
}

}  // namespace corvantis::test
