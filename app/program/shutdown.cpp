#include "program/shutdown.h"

#include "core/logger.h"
#include "core/worker.h"
#include "reports/sentry.h"
#include "restore/openedversions.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cstdlib>

namespace corvantis {

ShutdownOutcome stop_program_work(std::chrono::milliseconds deadline)
{
    const QDeadlineTimer timer(deadline);
    Logger& logger = get_logger();
    logger.info(QStringLiteral("Stopping the program's work."));
    request_program_stop();
    ShutdownOutcome outcome;
    outcome.workers_left = wait_for_workers(timer);
    if (outcome.workers_left == 0) {
        logger.info(QStringLiteral("Every worker has stopped."));
    } else {
        const QString message = QStringLiteral("%1 worker(s) still running after %2 ms; the program ends without them.")
                                    .arg(outcome.workers_left)
                                    .arg(deadline.count());
        logger.error(message);
        sentry::capture_message(message, QStringLiteral("error"));
    }
    // Old versions put on disk to be opened live as long as the program.
    remove_opened_versions();
    // The log writes every line through at once; the reports wait in their queue.
    const auto left = std::chrono::milliseconds(std::max<qint64>(timer.remainingTime(), 0));
    sentry::flush(static_cast<int>(std::max(left, REPORTS_FLUSH_TIME).count()));
    return outcome;
}

int finish(int exit_status, const ShutdownOutcome& stopped)
{
    if (stopped.workers_left > 0)
        std::quick_exit(exit_status);
    return exit_status;
}

int shut_down(int exit_status)
{
    return finish(exit_status, stop_program_work());
}

}  // namespace corvantis
