#include "program/showrequest.h"

#include "core/atomicfile.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/runtimefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace corvantis {
namespace {

// The whole of what a second start may say, and the answer that it was taken.
constexpr char SHOW_MESSAGE[] = "show control panel\n";
constexpr char SHOWN_ANSWER[] = "shown\n";
// Long enough for a running instance whose GUI thread is busy for a moment; short enough that a
// start from the launcher does not linger.
constexpr int ANSWER_WAIT_MS = 3000;
constexpr int PEER_WAIT_MS = 5000;
// Taking the socket is a matter of milliseconds; a start that holds the turn longer has hung.
constexpr int TAKE_TURN_WAIT_MS = 10000;
// Set on a connection once it has been answered or refused.
constexpr char HANDLED[] = "handled";

bool fits_socket_address(const QString& path)
{
#ifdef Q_OS_UNIX
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un{}.sun_path));
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool listens_on(const QString& path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    const bool connected = socket.waitForConnected(ANSWER_WAIT_MS);
    socket.abort();
    return connected;
}

ShowRequestListener::Listening listen_failed(const QString& error)
{
    return {ShowRequestListener::Listening::Outcome::Failed, error};
}

// The user the peer runs as, where the system tells it; the folder's permissions guard the rest.
std::optional<uint> peer_user_id(QLocalSocket& peer)
{
#ifdef Q_OS_LINUX
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(peer.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
#else
    Q_UNUSED(peer);
    return std::nullopt;
#endif
}

bool peer_is_this_user(QLocalSocket& peer)
{
#ifdef Q_OS_LINUX
    const std::optional<uint> uid = peer_user_id(peer);
    return uid && *uid == ::getuid();
#else
    Q_UNUSED(peer);
    return true;
#endif
}

}  // namespace

QString SHOW_REQUEST_SOCKET_PATH()
{
    if (const std::optional<QString> runtime = private_runtime_folder()) {
        const QString path = QDir(program_runtime_folder(*runtime))
                                 .filePath(QStringLiteral("instance-%1.sock").arg(home_folder_key()));
        if (fits_socket_address(path))
            return path;
    }
    return QDir(HOME_PATH()).filePath(QStringLiteral("instance.sock"));
}

ShowRequestOutcome ask_running_instance_to_show()
{
    QLocalSocket socket;
    socket.connectToServer(SHOW_REQUEST_SOCKET_PATH());
    if (!socket.waitForConnected(ANSWER_WAIT_MS))
        return ShowRequestOutcome::NoListener;
    socket.write(SHOW_MESSAGE);
    if (!socket.waitForBytesWritten(ANSWER_WAIT_MS))
        return ShowRequestOutcome::NoAnswer;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(ANSWER_WAIT_MS))
        answer += socket.readAll();
    return answer == SHOWN_ANSWER ? ShowRequestOutcome::Shown : ShowRequestOutcome::NoAnswer;
}

bool running_instance_listens()
{
    return listens_on(SHOW_REQUEST_SOCKET_PATH());
}

ShowRequestListener::ShowRequestListener(QObject* parent)
    : QObject(parent)
{
    connect(&server_, &QLocalServer::newConnection, this, &ShowRequestListener::accept_pending);
}

ShowRequestListener::~ShowRequestListener()
{
    server_.close();
}

ShowRequestListener::Listening ShowRequestListener::listen()
{
    const QString path = SHOW_REQUEST_SOCKET_PATH();
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.exists() && !QDir().mkdir(folder.absoluteFilePath(), PRIVATE_FOLDER))
        return listen_failed(
            QStringLiteral("The folder %1 for the instance socket cannot be made.").arg(folder.absoluteFilePath()));
    if (QFileInfo(folder.absoluteFilePath()).permissions() & OPEN_TO_OTHERS)
        return listen_failed(QStringLiteral("The folder %1 is open to other users; no instance socket is made in it.")
                                 .arg(folder.absoluteFilePath()));
    return take_socket(path);
}

ShowRequestListener::Listening ShowRequestListener::take_socket(const QString& path)
{
    // Two instances may both have passed the heartbeat guard (the hourly start at wake, before the
    // running one has written its heartbeat again). One after the other, the second finds the first
    // listening and leaves its socket alone: removing it would leave the first unreachable.
    QLockFile turn(path + QStringLiteral(".lock"));
    if (!turn.tryLock(TAKE_TURN_WAIT_MS))
        return listen_failed(QStringLiteral("The instance socket %1 cannot be taken: another start holds %2.")
                                 .arg(path, path + QStringLiteral(".lock")));
    if (listens_on(path))
        return {Listening::Outcome::AnotherInstanceListens, QString()};
    QLocalServer::removeServer(path);
    if (!server_.listen(path))
        return listen_failed(
            QStringLiteral("The instance socket %1 cannot be made: %2").arg(path, server_.errorString()));
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        server_.close();
        return listen_failed(QStringLiteral("The instance socket %1 cannot be made private.").arg(path));
    }
    return {Listening::Outcome::Listening, QString()};
}

void ShowRequestListener::close()
{
    server_.close();
}

void ShowRequestListener::accept_pending()
{
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        if (!peer_is_this_user(*peer)) {
            const std::optional<uint> uid = peer_user_id(*peer);
            refuse(peer,
                   uid ? QStringLiteral("a process of user id %1").arg(*uid)
                       : QStringLiteral("a process of an unknown user"));
            continue;
        }
        // A peer that says nothing is not kept waiting for.
        QTimer::singleShot(PEER_WAIT_MS, peer, [this, peer] { refuse(peer, QStringLiteral("a silent peer")); });
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { read_request(peer); });
        read_request(peer);
    }
}

void ShowRequestListener::read_request(QLocalSocket* peer)
{
    const qsizetype expected = qsizetype(sizeof SHOW_MESSAGE) - 1;
    const QByteArray received = peer->peek(expected + 1);
    if (peer->property(HANDLED).toBool()
        || (received.size() < expected && QByteArray(SHOW_MESSAGE).startsWith(received)))
        return;
    if (received != SHOW_MESSAGE) {
        refuse(peer, QStringLiteral("a message that is not a request to show the control panel"));
        return;
    }
    peer->setProperty(HANDLED, true);
    peer->readAll();
    peer->write(SHOWN_ANSWER);
    peer->disconnectFromServer();
    get_logger().info(QStringLiteral("Another start asked for the control panel."));
    emit show_requested();
}

void ShowRequestListener::refuse(QLocalSocket* peer, const QString& reason)
{
    if (peer->property(HANDLED).toBool())
        return;
    peer->setProperty(HANDLED, true);
    get_logger().error(QStringLiteral("The instance socket refused %1.").arg(reason));
    peer->abort();
    peer->deleteLater();
}

}  // namespace corvantis
