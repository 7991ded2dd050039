#include "account/loginthread.h"

#include "account/signin.h"

namespace corvantis {

LoginThread::LoginThread(const QString& username, const QString& password, bool reauth, QObject* parent)
    : QThread(parent)
    , username_(username)
    , password_(password)
    , reauth_(reauth)
{
}

void LoginThread::run()
{
    emit attempt_finished(sign_in(username_, password_, reauth_));
}

}  // namespace corvantis
