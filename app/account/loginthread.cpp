/*
 * Carries one attempt's credentials to a worker thread, makes the blocking sign-in call there and
 * hands its outcome back as a signal.
 */
#include "account/loginthread.h"

namespace corvantis {

LoginThread::LoginThread(const QString& username, const QString& password, bool reauth)
    : Worker(QStringLiteral("sign-in thread"))
    , username_(username)
    , password_(password)
    , reauth_(reauth)
{
}

void LoginThread::work()
{
    report(&LoginThread::attempt_finished, sign_in(username_, password_, reauth_));
}

}  // namespace corvantis
