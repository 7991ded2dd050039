/*
 * Runs a subclass's work() with the thread's own stop request installed, and joins the thread on
 * destruction.
 */
#include "engine/stoppablethread.h"

#include <utility>

namespace corvantis {

StoppableThread::StoppableThread(QString name)
    : name_(std::move(name))
{
}

StoppableThread::~StoppableThread()
{
    // Asked first, or the bounded join could run out and end the program.
    stop_.request();
    join_stopped_worker(*this, name_);
}

void StoppableThread::request_stop()
{
    stop_.request();
}

bool StoppableThread::stopping() const
{
    return stop_.requested();
}

void StoppableThread::run()
{
    const ScopedStopRequest stop_scope(stop_);
    work();
}

}  // namespace corvantis
