#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvantis::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    // Header names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// A plain-HTTP peer on a loopback port, served from its own thread so that the test may block
// while it answers. It records every request and answers 200 with a small JSON body; as a hung
// peer it accepts and reads every request but never answers, until it is destroyed.
class RecordingEndpoint {
public:
    enum class Behaviour { Answer, NeverAnswer };

    explicit RecordingEndpoint(Behaviour behaviour = Behaviour::Answer);
    ~RecordingEndpoint();
    RecordingEndpoint(const RecordingEndpoint&) = delete;
    RecordingEndpoint& operator=(const RecordingEndpoint&) = delete;

    quint16 port() const { return port_; }
    QList<RecordedRequest> requests() const;
    int connections() const;
    bool wait_for_requests(int count, int timeout_ms) const;
    bool wait_for_connections(int count, int timeout_ms) const;

private:
    struct Client;

    void serve();
    void accept_client(QList<Client>& clients);
    // False once the client is finished with and its socket closed.
    bool read_from(Client& client);

    const Behaviour behaviour_;
    int listen_fd_ = -1;
    int wake_fds_[2] = {-1, -1};
    quint16 port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    QList<RecordedRequest> requests_;
    int connections_ = 0;
    std::thread server_;
};

}  // namespace corvantis::test
