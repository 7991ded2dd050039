#include "account/initializethread.h"

#include "account/clientinitialization.h"

namespace corvantis {

InitializeThread::InitializeThread(const QString& username, const QString& password, QObject* parent)
    : QThread(parent)
    , username_(username)
    , password_(password)
{
}

InitializeThread::~InitializeThread()
{
    cancel();
    join_stopped_worker(*this, QStringLiteral("initialisation thread"));
}

void InitializeThread::cancel()
{
    stop_.request();
}

void InitializeThread::run()
{
    const ScopedStopRequest stop_scope(stop_);
    const QString result = initialize_client(username_, password_);
    if (stop_.requested())
        return;
    if (!result.isEmpty())
        emit error_signal(result);
    emit initialized();
}

}  // namespace corvantis
