/*
 * Calls heartbeat() from a worker thread, writing first and pausing afterwards, so the first write
 * is immediate.
 */
#include "core/heartbeatwriter.h"

#include "core/heartbeat.h"

namespace corvantis {

HeartbeatWriter::HeartbeatWriter(std::chrono::milliseconds period)
    : Worker(QStringLiteral("heartbeat"))
    , period_(period)
{
}

void HeartbeatWriter::work()
{
    do
        heartbeat();
    while (pause(period_));
}

}  // namespace corvantis
