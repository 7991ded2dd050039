#pragma once

#include <QThread>

namespace corvantis {

// Removes the data of this computer's repository that no snapshot needs any more, off the GUI
// thread, then deletes the local cache folder whatever the outcome (its contents would describe
// data that may be gone; deletion errors are ignored). Reports once: pruned(true) when the engine
// ended with status 0; false when it did not, or when the computer's record could not be had
// (then no engine runs and the cache stays).
class PruneThread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;

signals:
    void pruned(bool success);

protected:
    void run() override;
};

}  // namespace corvantis
