#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "program/showrequest.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <future>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvantis;

namespace {

constexpr int WAIT_MS = 10000;
constexpr QFileDevice::Permissions OWNER_ONLY
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// "nobody" on Debian.
constexpr uid_t OTHER_USER = 65534;

QStringList log_messages()
{
    QStringList messages;
    for (const QString& line : read_text_file(get_logger().target()).split('\n', Qt::SkipEmptyParts))
        messages << line.section(' ', 2);
    return messages;
}

// How a peer of another user fared: it could not reach the socket, or it got this answer.
enum class OtherUser { Unreachable, Answered, NoAnswer, Failed };

// Connects as another user from a child process and sends the request; only calls that are safe
// between fork and exit run in the child.
OtherUser request_as_other_user()
{
    const QByteArray path = QFile::encodeName(SHOW_REQUEST_SOCKET_PATH());
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(OTHER_USER) != 0 || ::setuid(OTHER_USER) != 0)
            ::_exit(int(OtherUser::Failed));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(errno == EACCES ? int(OtherUser::Unreachable) : int(OtherUser::Failed));
        const char message[] = "show control panel\n";
        if (::write(socket, message, sizeof message - 1) != ssize_t(sizeof message - 1))
            ::_exit(int(OtherUser::Failed));
        pollfd readable{socket, POLLIN, 0};
        char answer[16];
        if (::poll(&readable, 1, WAIT_MS) == 1 && ::read(socket, answer, sizeof answer) > 0)
            ::_exit(int(OtherUser::Answered));
        ::_exit(int(OtherUser::NoAnswer));
    }
    int status = 0;
    // The listener answers in this process's event loop while the child waits.
    if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, WAIT_MS * 2)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return OtherUser::Failed;
    }
    return WIFEXITED(status) ? OtherUser(WEXITSTATUS(status)) : OtherUser::Failed;
}

// Asks as a second start does, while this thread's event loop serves the listener.
std::optional<ShowRequestOutcome> ask_while_listening()
{
    std::future<ShowRequestOutcome> asked = std::async(std::launch::async, ask_running_instance_to_show);
    if (!QTest::qWaitFor([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, WAIT_MS))
        return std::nullopt;
    return asked.get();
}

}  // namespace

class TestShowRequest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(QDir().mkpath(LOGS_PATH()));
        QVERIFY(QFile::setPermissions(HOME_PATH(), OWNER_ONLY));
    }
    void cleanup() { home_.reset(); }

    void the_request_shows_the_panel_and_is_answered()
    {
        ShowRequestListener listener;
        QVERIFY(listener.listen());
        struct stat socket_file { };
        QCOMPARE(::stat(QFile::encodeName(SHOW_REQUEST_SOCKET_PATH()).constData(), &socket_file), 0);
        QCOMPARE(socket_file.st_mode & 0777, 0600u);
        QSignalSpy shown(&listener, &ShowRequestListener::show_requested);

        QCOMPARE(ask_while_listening(), std::optional(ShowRequestOutcome::Shown));
        QCOMPARE(shown.size(), 1);
        QVERIFY(log_messages().contains("INFO Another start asked for the control panel."));
    }

    void without_a_listener_nobody_is_asked()
    {
        QCOMPARE(ask_running_instance_to_show(), ShowRequestOutcome::NoListener);
        ShowRequestListener listener;
        QVERIFY(listener.listen());
        QVERIFY(QFile::exists(SHOW_REQUEST_SOCKET_PATH()));
    }

    void closing_removes_the_socket_and_a_left_one_is_replaced()
    {
        {
            ShowRequestListener listener;
            QVERIFY(listener.listen());
        }
        QVERIFY(!QFile::exists(SHOW_REQUEST_SOCKET_PATH()));

        // A killed instance leaves its socket file behind, bound to nobody.
        const QByteArray path = QFile::encodeName(SHOW_REQUEST_SOCKET_PATH());
        const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(left);
        QVERIFY(QFile::exists(SHOW_REQUEST_SOCKET_PATH()));

        ShowRequestListener listener;
        QVERIFY(listener.listen());
        QSignalSpy shown(&listener, &ShowRequestListener::show_requested);
        QCOMPARE(ask_while_listening(), std::optional(ShowRequestOutcome::Shown));
    }

    void anything_but_the_one_message_is_refused_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("close_after");
        QTest::newRow("another word") << QByteArray("quit\n") << false;
        QTest::newRow("the message twice") << QByteArray("show control panel\nshow control panel\n") << false;
        QTest::newRow("the message with more after it") << QByteArray("show control panel\n; rm -rf ~\n") << false;
        QTest::newRow("the message without its line end, then silence") << QByteArray("show control panel") << false;
        QTest::newRow("a long line") << QByteArray(70000, 'x') << false;
        QTest::newRow("nothing at all") << QByteArray() << false;
        QTest::newRow("half the message, then gone") << QByteArray("show con") << true;
    }
    void anything_but_the_one_message_is_refused()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, close_after);
        ShowRequestListener listener;
        QVERIFY(listener.listen());
        QSignalSpy shown(&listener, &ShowRequestListener::show_requested);

        QLocalSocket peer;
        peer.connectToServer(SHOW_REQUEST_SOCKET_PATH());
        QVERIFY(peer.waitForConnected(WAIT_MS));
        peer.write(sent);
        peer.flush();
        if (close_after)
            peer.disconnectFromServer();
        QByteArray answer;
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer += peer.readAll();
                return peer.state() == QLocalSocket::UnconnectedState;
            },
            WAIT_MS));
        QCOMPARE(answer, QByteArray());
        QCOMPARE(shown.size(), 0);
        if (!close_after)
            QVERIFY(log_messages().filter(QRegularExpression("^ERROR The instance socket refused ")).size() == 1);

        // The listener goes on serving the one message.
        QCOMPARE(ask_while_listening(), std::optional(ShowRequestOutcome::Shown));
        QCOMPARE(shown.size(), 1);
    }

    void a_home_folder_open_to_others_gets_no_socket()
    {
        QVERIFY(QFile::setPermissions(HOME_PATH(), OWNER_ONLY | QFileDevice::ReadOther | QFileDevice::ExeOther));
        ShowRequestListener listener;
        const Result listening = listener.listen();
        QVERIFY(!listening);
        QVERIFY2(listening.error().contains(HOME_PATH()), qPrintable(listening.error()));
        QVERIFY(!QFile::exists(SHOW_REQUEST_SOCKET_PATH()));
    }

    void another_user_neither_reaches_the_socket_nor_is_heard()
    {
        if (::getuid() != 0)
            QSKIP("only the superuser can act as another user");
        ShowRequestListener listener;
        QVERIFY(listener.listen());
        QSignalSpy shown(&listener, &ShowRequestListener::show_requested);
        // Everything above the program's home folder may be open; the folder itself is not.
        QVERIFY(QFile::setPermissions(home_->path(), OWNER_ONLY | QFileDevice::ExeOther));
        QCOMPARE(request_as_other_user(), OtherUser::Unreachable);

        // Should the folder and the socket be opened up after all, the peer check still refuses.
        QVERIFY(QFile::setPermissions(HOME_PATH(), OWNER_ONLY | QFileDevice::ExeOther));
        QVERIFY(QFile::setPermissions(SHOW_REQUEST_SOCKET_PATH(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther));
        QCOMPARE(request_as_other_user(), OtherUser::NoAnswer);
        QCOMPARE(shown.size(), 0);
        QVERIFY(log_messages().contains(
            QStringLiteral("ERROR The instance socket refused a process of user id %1.").arg(OTHER_USER)));
    }

private:
    std::unique_ptr<test::TempHome> home_;
};

QTEST_GUILESS_MAIN(TestShowRequest)
#include "tst_showrequest.moc"
