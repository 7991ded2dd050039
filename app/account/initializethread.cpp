/*
 * Runs initialize_client with the given credentials on the worker's thread and reads the returned
 * text as the result: empty means success, anything else goes out through error_signal.
 */
#include "account/initializethread.h"

#include "account/clientinitialization.h"

namespace corvantis {

InitializeThread::InitializeThread(const QString& username, const QString& password)
    : Worker(QStringLiteral("initialisation thread"))
    , username_(username)
    , password_(password)
{
}

void InitializeThread::work()
{
    const QString result = initialize_client(username_, password_);
    if (!result.isEmpty())
        report(&InitializeThread::error_signal, result);
    report(&InitializeThread::initialized);
}

}  // namespace corvantis
