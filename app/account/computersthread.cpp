/*
 * Makes one get_computers call on the worker's thread and turns a missing result into an empty
 * list with ok false.
 */
#include "account/computersthread.h"

#include "service/api.h"

namespace corvantis {

ComputersThread::ComputersThread()
    : Worker(QStringLiteral("computers thread"))
{
}

void ComputersThread::work()
{
    const std::optional<QList<ComputerRecord>> records = get_computers();
    report(&ComputersThread::listed, records.value_or(QList<ComputerRecord>()), records.has_value());
}

}  // namespace corvantis
