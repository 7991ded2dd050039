#pragma once

#include "core/worker.h"

#include <QString>

namespace corvantis {

// Runs the client's first-time set-up, a worker (core/worker.h). error_signal carries the message
// for the user when it failed; initialized follows every run, also a failed one. Once asked to
// stop, the set-up ends at its next step: a pause between repository attempts wakes, a running
// engine command is asked to end, and the worker then reports nothing.
class InitializeThread final : public Worker {
    Q_OBJECT
public:
    InitializeThread(const QString& username, const QString& password);

signals:
    void error_signal(const QString& message);
    void initialized();

protected:
    void work() override;

private:
    const QString username_;
    const QString password_;
};

}  // namespace corvantis
