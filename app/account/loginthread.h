#pragma once

#include "account/signin.h"
#include "core/worker.h"

#include <QString>

namespace corvantis {

// Runs one sign-in attempt (account/signin.h), a worker (core/worker.h), and reports how it ended
// with attempt_finished. A stop request does not cut the attempt short: it ends within the service
// call's time-out and then reports nothing.
class LoginThread final : public Worker {
    Q_OBJECT
public:
    LoginThread(const QString& username, const QString& password, bool reauth);

signals:
    void attempt_finished(corvantis::SignInOutcome outcome);

protected:
    void work() override;

private:
    const QString username_;
    const QString password_;
    const bool reauth_;
};

}  // namespace corvantis
