#pragma once

#include <QThread>

namespace corvantis {

// Removes every lock of this computer's repository off the GUI thread (the engine's unlock with
// all locks, also one of a run still going). Reports once: unlocked(true) when the engine ended
// with status 0; false when it did not, or when the computer's record could not be had (then no
// engine runs).
class UnlockThread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;

signals:
    void unlocked(bool success);

protected:
    void run() override;
};

}  // namespace corvantis
