#pragma once

#include "engine/stoprequest.h"

#include <QString>
#include <QThread>

namespace corvantis {

// A one-shot worker thread that its window may ask to stop, for instance when the person closes
// the window while the work still runs. The body (work) runs with the thread's own stop request
// installed, so an engine child it starts obeys the request: refused before it starts, asked to
// end (and killed after the grace time) while it runs. The body checks stopping() before it
// reports, so a stopped thread tells nobody anything.
//
// The owner starts it with start_worker (core/workerthreads.h), which deletes it once finished.
// Destroying one that still runs asks it to stop and waits a bounded time (join_stopped_worker).
class StoppableThread : public QThread {
    Q_OBJECT
public:
    // `name` names the thread in the log line of a thread that would not stop.
    explicit StoppableThread(QString name);
    ~StoppableThread() override;

    // Any thread; returns at once.
    void request_stop();

protected:
    virtual void work() = 0;
    // Whether this thread (or the whole program) has been asked to stop.
    bool stopping() const;

private:
    void run() final;

    QString name_;
    StopRequest stop_;
};

}  // namespace corvantis
