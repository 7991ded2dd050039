#pragma once

#include <QString>

#include <functional>

class QObject;

namespace QKeychain {
class Job;
}

namespace corvantis {

struct KeyringJobOutcome {
    enum class Status { Done, NotFound, Failed };
    Status status = Status::Failed;
    // The secret a read job found; empty otherwise.
    QString text;
    // What the store said when it failed; never the secret.
    QString error;
};

// Runs one credential-store job on the store's own thread and waits a bounded time for it.
//
// Every job runs on that one long-lived thread because the credential-store library hands its
// jobs from one to the next through an object that lives on the thread of its first job: jobs
// from a thread that has ended, or that is busy without an event loop, would wait there forever.
// A caller on any thread, with or without an event loop, simply blocks until the answer or the
// time bound. The thread needs an application object and ends with it; without one the job fails
// at once and nothing is created. make_job runs on the keyring thread and creates the job with
// the given parent.
KeyringJobOutcome run_keyring_job(const std::function<QKeychain::Job*(QObject* parent)>& make_job);

}  // namespace corvantis
