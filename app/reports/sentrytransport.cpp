#include "reports/sentrytransport.h"

#include "core/constants.h"
#include "net/httpclient.h"

#include <chrono>

namespace corvantis {
namespace {

// Short, so that a dead or hung endpoint holds back neither the queue nor the end of the program.
constexpr int CONNECT_TIMEOUT_MS = 2000;
constexpr int STALL_TIMEOUT_MS = 3000;
constexpr int TOTAL_TIMEOUT_MS = 5000;

}  // namespace

SentryTransport::SentryTransport(QString store_url, QString public_key, int capacity)
    : store_url_(std::move(store_url))
    , auth_header_(QStringLiteral("Sentry sentry_version=7, sentry_client=corvantis/%1, sentry_key=%2")
                       .arg(VERSION, public_key)
                       .toUtf8())
    , capacity_(capacity)
    , worker_([this] { run(); })
{
}

SentryTransport::~SentryTransport()
{
    stop();
}

void SentryTransport::enqueue(QByteArray event_json)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || static_cast<int>(queue_.size()) >= capacity_) {
            ++dropped_;
            return;
        }
        queue_.push_back(std::move(event_json));
    }
    work_.notify_one();
}

bool SentryTransport::flush(int timeout_ms)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return queue_.empty() && !posting_; });
}

void SentryTransport::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped_ += static_cast<std::int64_t>(queue_.size());
        queue_.clear();
    }
    work_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

int SentryTransport::pending() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size()) + (posting_ ? 1 : 0);
}

std::int64_t SentryTransport::dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

void SentryTransport::run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            break;
        const QByteArray event_json = std::move(queue_.front());
        queue_.pop_front();
        posting_ = true;
        lock.unlock();
        post(event_json);
        lock.lock();
        posting_ = false;
        idle_.notify_all();
    }
    idle_.notify_all();
}

void SentryTransport::post(const QByteArray& event_json) const
{
    HttpRequest request;
    request.method = "POST";
    request.url = store_url_;
    request.headers = {{"Content-Type", "application/json"}, {"X-Sentry-Auth", auth_header_}};
    request.body = event_json;
    request.connect_timeout_ms = CONNECT_TIMEOUT_MS;
    request.stall_timeout_ms = STALL_TIMEOUT_MS;
    request.total_timeout_ms = TOTAL_TIMEOUT_MS;
    send_request(request);
}

}  // namespace corvantis
