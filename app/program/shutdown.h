#pragma once

#include "core/worker.h"

#include <chrono>

namespace corvantis {

// The program's one bounded stop. Called once, on the GUI thread, after the event loop has
// returned and before the windows that own worker threads are destroyed: every worker is asked to
// stop (its pauses wake, its engine children are asked to end and killed after their grace time,
// it starts nothing new), the program waits for them up to a deadline, logs how that went and
// gives the queued error reports their chance to leave. A worker is never terminated and never
// destroyed while it runs: one still inside a service call at the deadline is left to the exit.

struct ShutdownOutcome {
    // Worker bodies still running at the deadline.
    int workers_left = 0;
};

constexpr std::chrono::milliseconds SHUTDOWN_DEADLINE = WORKER_STOP_DEADLINE;
// The least time the error reports get, also when the workers used up the deadline.
constexpr std::chrono::milliseconds REPORTS_FLUSH_TIME{2000};

ShutdownOutcome stop_program_work(std::chrono::milliseconds deadline = SHUTDOWN_DEADLINE);

// The exit status for main to return after a stop_program_work() that left `stopped`. When a
// worker is still running, the process ends here with that status instead: returning would
// destroy the static objects (log, configuration, reports) under it.
int finish(int exit_status, const ShutdownOutcome& stopped);
// stop_program_work(), then finish().
int shut_down(int exit_status);

}  // namespace corvantis
