#include "account/initializethread.h"

#include "account/clientinitialization.h"

namespace corvantis {

InitializeThread::InitializeThread(const QString& username, const QString& password, QObject* parent)
    : QThread(parent)
    , username_(username)
    , password_(password)
{
}

void InitializeThread::run()
{
    const QString result = initialize_client(username_, password_);
    if (!result.isEmpty())
        emit error_signal(result);
    emit initialized();
}

}  // namespace corvantis
