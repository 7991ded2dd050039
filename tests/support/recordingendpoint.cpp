/*
 * Runs a small HTTP server on loopback in one background thread, so that a test can inspect what a
 * client sent. serve() polls a wake pipe, the listening socket and the open clients;
 * accept_client() adds connections, and read_from() gathers bytes until complete_request() can
 * parse them. The client list belongs to the server thread alone, while the request list and
 * connection count are shared with the test under mutex_, each change signalling changed_.
 * Destruction joins the thread before closing the descriptors it polls.
 */
#include "recordingendpoint.h"

#include <QList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace corvantis::test {

// Holds a plain descriptor without closing it: read_from() closes it when it returns false,
// serve() closes those left at the end.
struct RecordingEndpoint::Client {
    int fd = -1;
    QByteArray received;
    bool recorded = false;
};

namespace {

// The request in buffer when it has fully arrived.
std::optional<RecordedRequest> complete_request(const QByteArray& buffer)
{
    const qsizetype header_end = buffer.indexOf("\r\n\r\n");
    if (header_end < 0)
        return std::nullopt;
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes
    // below.
    const QList<QByteArray> lines = buffer.left(header_end).split('\n');
    const QList<QByteArray> request_line = lines.first().trimmed().split(' ');
    if (request_line.size() < 2)
        return std::nullopt;
    RecordedRequest request;
    request.method = request_line.at(0);
    request.path = request_line.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // Lines without a colon, or with nothing before it, are skipped; a repeated header keeps
        // its last value.
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    const qsizetype body_length = request.headers.value("content-length", "0").toLongLong();
    // With "POST /x HTTP/1.1" and "Content-Length: 5", header_end is 35, so 35 + 4 + 5 = 44 bytes
    // are needed; a buffer ending in "hel" has 42 and must wait.
    if (buffer.size() < header_end + 4 + body_length)
        return std::nullopt;
    request.body = buffer.mid(header_end + 4, body_length);
    return request;
}

void send_all(int fd, const QByteArray& data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        // send() may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE that would end the test process.
        const ssize_t written
            = ::send(fd, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
        if (written <= 0)
            return;
        sent += written;
    }
}

}  // namespace

RecordingEndpoint::RecordingEndpoint(Behaviour behaviour)
    : behaviour_(behaviour)
{
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() reads back; if any step fails,
    // port_ stays 0.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(listen_fd_, 64) == 0
        && ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
    if (::pipe2(wake_fds_, O_CLOEXEC) != 0)
        wake_fds_[0] = wake_fds_[1] = -1;
    // Started last, because serve() uses both the listening socket and the pipe.
    server_ = std::thread([this] { serve(); });
}

RecordingEndpoint::~RecordingEndpoint()
{
    const char stop = 's';
    if (::write(wake_fds_[1], &stop, 1) != 1)
        ::shutdown(listen_fd_, SHUT_RDWR);
    server_.join();
    for (const int fd : {listen_fd_, wake_fds_[0], wake_fds_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QList<RecordedRequest> RecordingEndpoint::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int RecordingEndpoint::connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

bool RecordingEndpoint::wait_for_requests(int count, int timeout_ms) const
{
    std::unique_lock lock(mutex_);
    // The count covers everything since construction, so requests that came before the call
    // satisfy it at once; false means the time ran out.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return requests_.size() >= count; });
}

bool RecordingEndpoint::wait_for_connections(int count, int timeout_ms) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return connections_ >= count; });
}

void RecordingEndpoint::serve()
{
    QList<Client> clients;
    while (true) {
        QList<pollfd> watched = {{wake_fds_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
        for (const Client& client : clients)
            watched.append({client.fd, POLLIN, 0});
        if (::poll(watched.data(), static_cast<nfds_t>(watched.size()), -1) < 0)
            continue;
        if (watched.at(0).revents != 0)
            break;
        // A client accepted now was not polled: only those that were are read.
        const qsizetype polled = clients.size();
        if (watched.at(1).revents & POLLIN)
            accept_client(clients);
        // Backwards, so that removeAt() shifts only clients already handled and client i still
        // matches watched entry i + 2.
        for (qsizetype i = polled - 1; i >= 0; --i) {
            if (watched.at(i + 2).revents != 0 && !read_from(clients[i]))
                clients.removeAt(i);
        }
    }
    for (const Client& client : clients)
        ::close(client.fd);
}

void RecordingEndpoint::accept_client(QList<Client>& clients)
{
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    clients.append({fd, {}, false});
    std::lock_guard lock(mutex_);
    ++connections_;
    changed_.notify_all();
}

bool RecordingEndpoint::read_from(Client& client)
{
    char chunk[16384];
    const ssize_t received = ::recv(client.fd, chunk, sizeof chunk, 0);
    if (received <= 0) {
        ::close(client.fd);
        return false;
    }
    // Later bytes are read and dropped: one request is recorded per connection, and reading on
    // lets a silent endpoint notice when the peer closes.
    if (client.recorded)
        return true;
    client.received.append(chunk, received);
    const std::optional<RecordedRequest> request = complete_request(client.received);
    if (!request)
        return true;
    client.recorded = true;
    {
        // Recorded before the answer goes out, so a client that has its answer already finds its
        // request in requests().
        std::lock_guard lock(mutex_);
        requests_.append(*request);
        changed_.notify_all();
    }
    if (behaviour_ == Behaviour::NeverAnswer)
        return true;
    const QByteArray body = R"({"id":"recorded"})";
    send_all(client.fd,
             "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ::close(client.fd);
    return false;
}

}  // namespace corvantis::test
