#pragma once

#include "core/stoprequest.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QString>
#include <QThread>

#include <chrono>
#include <utility>

namespace corvantis {

// The one life cycle of every thread that does the program's work off the GUI thread: the
// backup cycle, the first-time set-up, the control panel's ticker, sign-in, the listings, the
// restore, unlock, prune, the password change and every background call (core/backgroundcall.h).
//
// - Start: the GUI thread creates a worker without a parent and hands it to start_worker(), which
//   starts it and deletes it once it has finished. An owner that holds a worker itself (a test, a
//   benchmark) starts it with start() and ends it with stop_and_wait() before it goes.
// - Stop: request_stop() from any thread, or request_program_stop() for all of them. Stopping is
//   cooperative: the body's pauses wake, an engine child it runs is asked to end (and killed after
//   the grace time), it starts nothing new and ends as soon as the step it is in returns (a
//   service call within its time-out). No thread is ever terminated.
// - Report: the body reports through signals queued to the GUI thread and never touches a widget;
//   report() emits only while no stop has been requested, so a stopped worker tells nobody
//   anything. A window that lets go of a worker disconnects from it and asks it to stop.
// - Register: every worker, from construction to destruction, is known to one registry, which the
//   program's bounded end (program/shutdown.h) stops and waits on.
//
// Two threads serve the workers rather than do work of their own, and end after all of them: the
// credential store's thread (core/keyringthread.h), which ends with the application object, and
// the error reports' sending queue (reports/sentrytransport.h), which the program's end flushes.
//
// A worker is never destroyed while it runs. Should a broken owner do it anyway, the destructor
// asks it to stop and waits up to WORKER_STOP_DEADLINE, and ends the process with a log line
// naming the worker when even that is not enough: Qt would abort on it.
class Worker : public QThread {
    Q_OBJECT
public:
    // `name` names the worker in log lines ("backup thread").
    explicit Worker(QString name);
    ~Worker() override;

    const QString& name() const { return name_; }

    // Any thread; returns at once.
    void request_stop();
    // Whether this worker (or the whole program) has been asked to stop. Any thread.
    bool stopping() const;
    // For an owner that holds the worker itself: asks it to stop and waits for it within `bound`.
    // True when it has ended.
    bool stop_and_wait(std::chrono::milliseconds bound);

protected:
    // The body, run on the worker's own thread with its stop request installed.
    virtual void work() = 0;
    // For work that the request alone reaches too late (a child the worker holds and must end
    // under its own lock): called by request_stop() on the requesting thread, after the request.
    virtual void interrupt() { }
    // Waits up to `duration`; true when it has passed (or was cut short by nudge_pause()), false as
    // soon as a stop is requested.
    bool pause(std::chrono::milliseconds duration) { return stop_.pause(duration); }
    // Any thread: ends the body's pause in progress early, so that it looks again at what it waits for.
    void nudge_pause() { stop_.nudge(); }

    // Emits `signal` with `args` unless a stop has been requested.
    template <typename Object, typename... Params, typename... Args>
    void report(void (Object::*signal)(Params...), Args&&... args)
    {
        if (!stopping())
            (static_cast<Object*>(this)->*signal)(std::forward<Args>(args)...);
    }

private:
    friend void request_program_stop();

    void run() final;

    const QString name_;
    StopRequest stop_;
};

// How long a worker may take, once asked to stop, to end what it is doing.
constexpr std::chrono::seconds WORKER_STOP_DEADLINE{15};

// Starts the worker; it is deleted (deleteLater) once it has finished. GUI thread.
void start_worker(Worker* worker);

// Lets go of a worker that an owner started: disconnects the worker's signals from the owner, asks
// it to stop and forgets it, so that nothing it still reports reaches the owner. Does nothing when
// the pointer is null (never started, let go of before, or finished and deleted). GUI thread.
template <typename SomeWorker>
void let_go_of(QPointer<SomeWorker>& worker, const QObject* owner)
{
    if (!worker)
        return;
    QObject::disconnect(worker, nullptr, owner, nullptr);
    worker->request_stop();
    worker = nullptr;
}

// Asks every worker to stop, now and for the rest of the program. Any thread.
void request_program_stop();

// Waits until every worker has finished or the deadline has passed; the number still running.
// GUI thread, which is also where workers are deleted.
int wait_for_workers(QDeadlineTimer deadline);

}  // namespace corvantis
