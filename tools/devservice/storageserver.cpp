#include "storageserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvantis::devservice {
namespace {

constexpr int START_ATTEMPTS = 5;
constexpr int ANSWER_WAIT_MS = 15000;
constexpr int STOP_WAIT_MS = 5000;

// Asks the system for a free loopback port. Another program may take it before the server
// binds it; start() then tries again with another.
int free_loopback_port()
{
    const int socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    int port = 0;
    if (bind(socket_fd, reinterpret_cast<sockaddr*>(&address), size) == 0
        && getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(socket_fd);
    return port;
}

}  // namespace

StorageServer::StorageServer(QString rclone, QString storage_dir, QString htpasswd_path, QString log_path)
    : rclone_(std::move(rclone))
    , storage_dir_(std::move(storage_dir))
    , htpasswd_path_(std::move(htpasswd_path))
    , log_path_(std::move(log_path))
{
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(log_path_, QIODevice::Append);
    process_.setStandardErrorFile(log_path_, QIODevice::Append);
    process_.setChildProcessModifier([] {
        // The service blocks these for its signal thread; the server must not inherit that.
        sigset_t signal_set;
        sigemptyset(&signal_set);
        sigprocmask(SIG_SETMASK, &signal_set, nullptr);
        // No orphan when the service dies without its clean shutdown.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
}

StorageServer::~StorageServer()
{
    stop();
}

StorageStartResult StorageServer::start(const QList<HtpasswdEntry>& credentials)
{
    const QString program = QDir::isAbsolutePath(rclone_) ? rclone_ : QStandardPaths::findExecutable(rclone_);
    if (program.isEmpty())
        return {false, QStringLiteral("rclone not found: ") + rclone_};
    if (!QDir().mkpath(storage_dir_) || !update_credentials(credentials))
        return {false, QStringLiteral("cannot prepare the storage folder or its credentials")};

    for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
        port_ = free_loopback_port();
        if (port_ == 0)
            continue;
        process_.start(program,
                       {QStringLiteral("serve"), QStringLiteral("restic"), storage_dir_, QStringLiteral("--addr"),
                        QStringLiteral("127.0.0.1:%1").arg(port_), QStringLiteral("--htpasswd"), htpasswd_path_,
                        QStringLiteral("--private-repos"),
                        // The service removes repositories behind the server's back (a dropped computer, an
                        // inheritance), so listings must come from the disk, never from memory.
                        QStringLiteral("--cache-objects=false")});
        if (!process_.waitForStarted())
            return {false, QStringLiteral("cannot start ") + program + QStringLiteral(": ") + process_.errorString()};
        if (wait_until_answering())
            return {true, {}};
        stop();
    }
    return {false, QStringLiteral("the storage server did not answer; see ") + log_path_};
}

bool StorageServer::wait_until_answering()
{
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(0, 200000);
    client.set_read_timeout(2, 0);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ANSWER_WAIT_MS) {
        if (client.Get("/"))
            return true;
        // Doubles as the pause between tries; true when the server has already ended.
        if (process_.waitForFinished(100))
            return false;
    }
    return false;
}

bool StorageServer::update_credentials(const QList<HtpasswdEntry>& credentials)
{
    return write_htpasswd(htpasswd_path_, credentials);
}

void StorageServer::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(STOP_WAIT_MS)) {
        process_.kill();
        process_.waitForFinished(STOP_WAIT_MS);
    }
}

QString StorageServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

}  // namespace corvantis::devservice
