/*
 * Keeps one pending ending, which request_program_end() fills and run_main_loop() empties.
 */
#include "core/programend.h"

#include <QCoreApplication>

#include <utility>

namespace corvantis {
namespace {

std::optional<int> requested;

}  // namespace

void request_program_end(int loop_result)
{
    if (!requested)
        requested = loop_result;
    // With no loop running this ends nothing; the kept value then carries the request to
    // run_main_loop().
    QCoreApplication::exit(*requested);
}

std::optional<int> requested_program_end()
{
    return requested;
}

int run_main_loop()
{
    if (const std::optional<int> early = std::exchange(requested, std::nullopt))
        return *early;
    const int result = QCoreApplication::exec();
    requested.reset();
    return result;
}

}  // namespace corvantis
