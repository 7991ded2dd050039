/*
 * Runs a separate radosgw process against an existing cluster and writes a settings file that
 * points to it. The constructor reads the cluster's settings and picks two ports, which stay the
 * same for the object's life, so start() after kill() brings the gateway back at the same
 * addresses. start() polls both ports and writes the settings file only once both accept
 * connections.
 */
#include "privategateway.h"

#include "devservicefixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvantis::test {
namespace {

constexpr int START_WAIT_MS = 60000;

// A port that nothing listens on now; the gateway binds it a moment later.
int free_port()
{
    // The address is bound with port 0, which makes the kernel choose a free port; getsockname()
    // then tells which. Any failure gives 0, which start() refuses.
    const int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket_fd);
    return port;
}

bool accepts_connections(int port)
{
    const int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A completed TCP connection is the whole test; no request is sent and no TLS handshake is
    // made.
    const bool connected = ::connect(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(socket_fd);
    return connected;
}

}  // namespace

PrivateGateway::PrivateGateway()
    : cluster_(read_gateway_settings(qEnvironmentVariable("CORVANTIS_TEST_CEPH")))
    , http_port_(free_port())
    , https_port_(free_port())
{
}

PrivateGateway::~PrivateGateway()
{
    kill();
}

bool PrivateGateway::start()
{
    error_.clear();
    const QString conf = cluster_.value(QStringLiteral("CEPH_CONF"));
    if (conf.isEmpty() || !dir_.isValid() || http_port_ == 0 || https_port_ == 0) {
        error_ = QStringLiteral("no cluster to start a gateway in (CORVANTIS_TEST_CEPH)");
        return false;
    }
    // The shared gateway's certificate file, made by the cluster's start.
    const QString certificate = QFileInfo(conf).absolutePath() + QStringLiteral("/run/gateway.pem");
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Append keeps the output of earlier runs when the gateway is started again.
    process_.setStandardOutputFile(dir_.filePath(QStringLiteral("gateway.out")), QIODevice::Append);
    // With -f the gateway stays in the foreground, so process_ is the gateway itself and kill()
    // and is_running() act on it.
    process_.start(
        QStringLiteral("radosgw"),
        {QStringLiteral("-f"), QStringLiteral("-c"), conf, QStringLiteral("-n"), QStringLiteral("client.rgw.private"),
         QStringLiteral("--rgw-frontends=beast endpoint=127.0.0.1:%1 ssl_endpoint=127.0.0.1:%2 "
                        "ssl_certificate=%3")
             .arg(http_port_)
             .arg(https_port_)
             .arg(certificate),
         QStringLiteral("--rgw-data=") + dir_.path(), QStringLiteral("--admin-socket=") + dir_.filePath("asok"),
         QStringLiteral("--pid-file=") + dir_.filePath("pid"),
         QStringLiteral("--log-file=") + dir_.filePath("gateway.log")});
    if (!process_.waitForStarted()) {
        error_ = QStringLiteral("radosgw did not start: ") + process_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(START_WAIT_MS);
    while (!deadline.hasExpired()) {
        if (accepts_connections(http_port_) && accepts_connections(https_port_))
            return write_settings();
        // Serves as the pause between two probes, up to 100 ms, and notices at once when the
        // gateway exits instead of waiting out the full minute.
        if (process_.waitForFinished(100)) {
            error_ = QStringLiteral("radosgw ended at start; see ") + dir_.filePath(QStringLiteral("gateway.log"));
            return false;
        }
    }
    error_ = QStringLiteral("radosgw did not answer in time");
    // A gateway that is too slow must not live on and hold the ports that the next start() needs.
    kill();
    return false;
}

void PrivateGateway::kill()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    // Waits for the process to be gone, so that its ports are released and process_ can be started
    // again.
    process_.waitForFinished();
}

bool PrivateGateway::is_running() const
{
    // A process that is still starting does not count as running.
    return process_.state() == QProcess::Running;
}

QString PrivateGateway::settings_file() const
{
    return dir_.filePath(QStringLiteral("gateway.env"));
}

QString PrivateGateway::https_url() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(https_port_);
}

bool PrivateGateway::write_settings() const
{
    // Truncate replaces the file of an earlier start, so repeated starts leave a single set of
    // entries.
    QFile file(settings_file());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray content
        = QStringLiteral("CEPH_CONF=%1\nCEPH_GATEWAY_HTTP=http://127.0.0.1:%2\nCEPH_GATEWAY_HTTPS=%3\n")
              .arg(cluster_.value(QStringLiteral("CEPH_CONF")))
              .arg(http_port_)
              .arg(https_url())
              .toUtf8();
    return file.write(content) == content.size();
}

}  // namespace corvantis::test
