#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace corvantis {

// Posts events to the store address from one background thread. Queuing never waits for the
// network: when the queue is full the newest event is dropped and counted. Failed posts are
// dropped without a trace, since a report about a failed report could only fail the same way.
class SentryTransport {
public:
    static constexpr int DEFAULT_CAPACITY = 100;

    SentryTransport(QString store_url, QString public_key, int capacity = DEFAULT_CAPACITY);
    ~SentryTransport();
    SentryTransport(const SentryTransport&) = delete;
    SentryTransport& operator=(const SentryTransport&) = delete;

    void enqueue(QByteArray event_json);
    // Waits at most timeout_ms until every queued event has been posted; true when none is left.
    bool flush(int timeout_ms);
    // Drops what is still queued and joins the thread once the post in flight, if any, has ended.
    void stop();

    int pending() const;
    std::int64_t dropped() const;

private:
    void run();
    void post(const QByteArray& event_json) const;

    const QString store_url_;
    const QByteArray auth_header_;
    const int capacity_;

    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<QByteArray> queue_;
    bool posting_ = false;
    bool stopping_ = false;
    std::int64_t dropped_ = 0;
    std::thread worker_;
};

}  // namespace corvantis
