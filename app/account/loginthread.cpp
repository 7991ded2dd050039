#include "account/loginthread.h"

#include "account/signin.h"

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
    const bool signed_in = sign_in(username_, password_, reauth_);
    report(&LoginThread::attempt_finished, signed_in);
}

}  // namespace corvantis
