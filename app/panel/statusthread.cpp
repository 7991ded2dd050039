/*
 * Emits before its first pause(), so the receiver refreshes without delay; the loop ends once
 * pause() returns false.
 */
#include "panel/statusthread.h"

#include "core/constants.h"

namespace corvantis {

StatusThread::StatusThread()
    : Worker(QStringLiteral("status ticker"))
{
}

void StatusThread::work()
{
    do {
        report(&StatusThread::update_status);
    } while (pause(std::chrono::seconds(HEARTBEAT_SECONDS)));
}

}  // namespace corvantis
