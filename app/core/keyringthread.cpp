#include "core/keyringthread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <future>
#include <memory>

namespace corvantis {
namespace {

// Long enough for the user to answer an unlock prompt of the store; a store that has not answered
// by then counts as a failed one.
constexpr std::chrono::seconds ANSWER_BOUND{30};
constexpr unsigned long STOP_BOUND_MS = 5000;

QMutex keyring_mutex;
QThread* keyring_thread = nullptr;
// The parent of every job, living on keyring_thread.
QObject* job_owner = nullptr;

void stop_keyring_thread()
{
    QMutexLocker lock(&keyring_mutex);
    if (!keyring_thread)
        return;
    keyring_thread->quit();
    // A job blocked inside the store keeps the thread busy; leaking it then is better than
    // destroying a running thread.
    if (keyring_thread->wait(STOP_BOUND_MS)) {
        delete job_owner;
        delete keyring_thread;
    }
    job_owner = nullptr;
    keyring_thread = nullptr;
}

// The object on the keyring thread to start jobs from, or nothing when there is no application.
QObject* keyring_job_owner()
{
    QMutexLocker lock(&keyring_mutex);
    if (!QCoreApplication::instance())
        return nullptr;
    if (!keyring_thread) {
        keyring_thread = new QThread;
        keyring_thread->setObjectName(QStringLiteral("keyring"));
        job_owner = new QObject;
        job_owner->moveToThread(keyring_thread);
        keyring_thread->start();
        qAddPostRoutine(stop_keyring_thread);
    }
    return job_owner;
}

KeyringJobOutcome outcome_of(QKeychain::Job* job)
{
    KeyringJobOutcome outcome;
    if (job->error() == QKeychain::NoError) {
        outcome.status = KeyringJobOutcome::Status::Done;
        if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            outcome.text = read->textData();
    } else if (job->error() == QKeychain::EntryNotFound) {
        outcome.status = KeyringJobOutcome::Status::NotFound;
    } else {
        outcome.error = job->errorString();
    }
    return outcome;
}

KeyringJobOutcome failure(const QString& error)
{
    KeyringJobOutcome outcome;
    outcome.error = error;
    return outcome;
}

}  // namespace

KeyringJobOutcome run_keyring_job(const std::function<QKeychain::Job*(QObject* parent)>& make_job)
{
    QObject* owner = keyring_job_owner();
    if (!owner)
        return failure(QStringLiteral("The credential store needs an application object, and none exists."));

    auto answer = std::make_shared<std::promise<KeyringJobOutcome>>();
    std::future<KeyringJobOutcome> answered = answer->get_future();
    QMetaObject::invokeMethod(
        owner,
        [owner, make_job, answer] {
            QKeychain::Job* job = make_job(owner);
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, owner,
                             [answer](QKeychain::Job* finished) { answer->set_value(outcome_of(finished)); });
            job->start();
        },
        Qt::QueuedConnection);

    if (answered.wait_for(ANSWER_BOUND) != std::future_status::ready)
        return failure(QStringLiteral("The credential store did not answer."));
    try {
        return answered.get();
    } catch (const std::future_error&) {
        // The keyring thread ended with the application before the job could answer.
        return failure(QStringLiteral("The credential store was closed with the application."));
    }
}

}  // namespace corvantis
