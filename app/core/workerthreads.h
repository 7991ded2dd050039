#pragma once

#include <QDeadlineTimer>

class QThread;

namespace corvantis {

// The worker threads that windows start without an owner (a sign-in attempt, a listing of the
// account's computers, the first-time set-up): each is started here, deletes itself once it has
// finished, and is never destroyed while it runs. At the end of the program the ones still
// running are waited for within a bound. GUI thread only.

// Starts the thread; it is deleted (deleteLater) when it has finished.
void start_worker(QThread* thread);

// Waits until every started worker has finished or the deadline has passed; true when none runs.
bool wait_for_workers(QDeadlineTimer deadline);

}  // namespace corvantis
