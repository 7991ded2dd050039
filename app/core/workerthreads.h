#pragma once

#include <QDeadlineTimer>

class QThread;

namespace corvantis {

// The worker threads that windows start without an owner (a sign-in attempt, a listing of the
// account's computers, the first-time set-up): each is started here, deletes itself once it has
// finished, and is never destroyed while it runs. At the end of the program the ones still
// running are waited for within a bound (program/shutdown.h). Asking them to stop is the business
// of each thread's own stop request (engine/stoprequest.h). GUI thread only.

// Starts the thread; it is deleted (deleteLater) when it has finished.
void start_worker(QThread* thread);

// Waits until every thread started here has finished or the deadline has passed; the number
// still running.
int wait_for_started_threads(QDeadlineTimer deadline);

}  // namespace corvantis
