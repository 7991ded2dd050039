/*
 * Relays HTTP between clients and the storage on the same machine and fails one large upload on
 * purpose. Server accepts connections and gives each its own Relay, which cuts the client's byte
 * stream into heads and bodies and puts each head it parses to Server's rule. The sockets are
 * served in thread_, and the proxy reaches them through blocking queued calls. The fault counter
 * is read from other threads, hence atomic.
 */
#include "uploadfaultproxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace corvantis::test {
namespace {

// Content-Length counts the body with its newline: 14 characters and 1 make 15.
const QByteArray FAULT_ANSWER = QByteArrayLiteral("HTTP/1.1 500 Internal Server Error\r\n"
                                                  "Content-Type: text/plain\r\n"
                                                  "Content-Length: 15\r\n"
                                                  "Connection: close\r\n\r\n"
                                                  "injected fault\n");

struct RequestHead {
    QByteArray method;
    QByteArray path;
    qint64 content_length = 0;
    bool chunked = false;
};

// Trimming drops the "\r" that splitting at "\n" leaves. "POST /data/ab HTTP/1.1" gives method
// POST and path /data/ab; missing parts come out empty, and without a Content-Length the length
// stays 0.
RequestHead read_head(const QByteArray& head)
{
    RequestHead request;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            request.content_length = value.toLongLong();
        else if (name == "transfer-encoding")
            request.chunked = value.toLower().contains("chunked");
    }
    return request;
}

// One connection of the engine, relayed to a connection of its own to the storage. Requests are
// read head by head (the engine keeps connections open for many), so that each can be looked at;
// answers go back as they come.
class Relay : public QObject {
public:
    using FaultRule = std::function<bool(const RequestHead&)>;

    Relay(QTcpSocket* client, quint16 storage_port, FaultRule fails, QObject* parent)
        : QObject(parent)
        , client_(client)
        , upstream_(new QTcpSocket(this))
        , fails_(std::move(fails))
    {
        // The listener owns the sockets it hands out; as a child of the relay this one goes when
        // the relay does.
        client_->setParent(this);
        connect(client_, &QTcpSocket::readyRead, this, &Relay::from_client);
        connect(client_, &QTcpSocket::disconnected, this, &Relay::end);
        connect(upstream_, &QTcpSocket::readyRead, this, [this] { to_client(upstream_->readAll()); });
        connect(upstream_, &QTcpSocket::disconnected, this, [this] {
            // The storage may close right after its last bytes, so these are passed on first;
            // disconnectFromHost() still sends what is buffered.
            if (upstream_->isOpen())
                to_client(upstream_->readAll());
            if (client_->state() == QAbstractSocket::ConnectedState)
                client_->disconnectFromHost();
        });
        upstream_->connectToHost(QHostAddress::LocalHost, storage_port);
    }

private:
    void to_client(const QByteArray& bytes)
    {
        if (!bytes.isEmpty() && client_->state() == QAbstractSocket::ConnectedState)
            client_->write(bytes);
    }

    // One read may end inside a head or hold several requests, so pending_ is worked off in turns.
    // After a head with Content-Length 10 and 4 body bytes, body_left_ falls from 10 to 6; the
    // next 6 bytes finish the body and the seventh starts a new head.
    void from_client()
    {
        pending_ += client_->readAll();
        while (!pending_.isEmpty() && !failed_) {
            if (body_left_ > 0 || passthrough_) {
                const qsizetype taken = passthrough_ ? pending_.size() : std::min<qint64>(body_left_, pending_.size());
                upstream_->write(pending_.left(taken));
                pending_.remove(0, taken);
                body_left_ -= passthrough_ ? 0 : taken;
                continue;
            }
            const qsizetype head_end = pending_.indexOf("\r\n\r\n");
            if (head_end < 0)
                return;
            const QByteArray head = pending_.left(head_end + 4);
            pending_.remove(0, head_end + 4);
            const RequestHead request = read_head(head);
            if (fails_(request)) {
                // Ends the parsing for good, so that the rest of the refused body is not read as a
                // new request.
                failed_ = true;
                client_->write(FAULT_ANSWER);
                client_->disconnectFromHost();
                upstream_->abort();
                return;
            }
            upstream_->write(head);
            body_left_ = request.content_length;
            // A body without a length cannot be told from the next request; the rest goes through.
            passthrough_ = request.chunked;
        }
    }

    void end()
    {
        upstream_->abort();
        // This runs inside a signal of a socket the relay owns, so deletion waits for the event
        // loop.
        deleteLater();
    }

    QTcpSocket* client_;
    QTcpSocket* upstream_;
    FaultRule fails_;
    QByteArray pending_;
    qint64 body_left_ = 0;
    bool passthrough_ = false;
    bool failed_ = false;
};

}  // namespace

class UploadFaultProxy::Server : public QObject {
public:
    Server(quint16 storage_port, qint64 large_body, std::atomic<int>& faults_answered)
        : listener_(new QTcpServer(this))
        , storage_port_(storage_port)
        , large_body_(large_body)
        , faults_answered_(faults_answered)
    {
        connect(listener_, &QTcpServer::newConnection, this, &Server::accept);
    }

    // Port 0 lets the system choose a free port; a returned 0 means that listening failed.
    quint16 listen() { return listener_->listen(QHostAddress::LocalHost, 0) ? listener_->serverPort() : 0; }

private:
    void accept()
    {
        while (QTcpSocket* client = listener_->nextPendingConnection())
            new Relay(
                client, storage_port_, [this](const RequestHead& request) { return fails(request); }, this);
    }

    // The length must exceed the limit: with large_body_ at 1000, 1000 passes and 1001 fails. The
    // exchange succeeds only while the counter is 0, so later large uploads go through.
    bool fails(const RequestHead& request)
    {
        if (request.method != "POST" || !request.path.contains("/data/") || request.content_length <= large_body_)
            return false;
        int expected = 0;
        return faults_answered_.compare_exchange_strong(expected, 1);
    }

    QTcpServer* listener_;
    quint16 storage_port_;
    qint64 large_body_;
    std::atomic<int>& faults_answered_;
};

// Of storage_url only the port is used. faults_answered_ is declared after server_, so Server's
// constructor may bind the reference but must not read it.
UploadFaultProxy::UploadFaultProxy(const QString& storage_url, qint64 large_body)
    : server_(new Server(static_cast<quint16>(QUrl(storage_url).port()), large_body, faults_answered_))
{
    server_->moveToThread(&thread_);
}

UploadFaultProxy::~UploadFaultProxy()
{
    // The sockets must be deleted in the thread that serves them. Without a running thread a
    // blocking queued call would not return, hence the direct delete.
    if (thread_.isRunning())
        QMetaObject::invokeMethod(
            server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    else
        delete server_;
    thread_.quit();
    thread_.wait();
}

bool UploadFaultProxy::start()
{
    thread_.start();
    // Blocks until the server has tried to listen, so port_ is set before it is read.
    QMetaObject::invokeMethod(
        server_, [this] { port_ = server_->listen(); }, Qt::BlockingQueuedConnection);
    return port_ != 0;
}

QString UploadFaultProxy::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

}  // namespace corvantis::test
