#include "engine/repositoryuse.h"

#include "core/stoprequest.h"

#include <QReadWriteLock>

namespace corvantis {
namespace {

// How often a waiting worker looks whether it has been asked to stop.
constexpr int STOP_CHECK_MS = 200;

QReadWriteLock& repository_lock()
{
    static QReadWriteLock lock;
    return lock;
}

}  // namespace

RepositoryUse::RepositoryUse(Mode mode, const std::function<void()>& on_wait)
{
    QReadWriteLock& lock = repository_lock();
    // QReadWriteLock lets a waiting writer go before new readers.
    const auto take = [&lock, mode](int timeout) {
        return mode == Mode::Backup ? lock.tryLockForRead(timeout) : lock.tryLockForWrite(timeout);
    };
    if (take(0)) {
        granted_ = true;
        return;
    }
    if (on_wait)
        on_wait();
    while (!stop_requested()) {
        if (take(STOP_CHECK_MS)) {
            granted_ = true;
            return;
        }
    }
}

RepositoryUse::~RepositoryUse()
{
    if (granted_)
        repository_lock().unlock();
}

}  // namespace corvantis
