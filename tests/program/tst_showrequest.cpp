/*
 * Checks the local socket through which a second start asks the running instance to show its
 * control panel. The listener lives in the test's thread, while requests come from another thread,
 * a plain socket in the same thread or a forked child; the waits therefore have to keep the event
 * loop turning. The home folder and XDG_RUNTIME_DIR decide where the socket lies, so
 * SHOW_REQUEST_SOCKET_PATH() has to be asked for after they are set. The tests cover the accepted
 * message, refusals, the socket's folder and permissions, and what happens with a left or second
 * listener.
 */
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "program/showrequest.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// An upper limit only: the waits end as soon as their condition holds.
constexpr int WAIT_MS = 10000;
// Mode 0700.
constexpr QFileDevice::Permissions OWNER_ONLY
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// A mask of the six group and other bits. A folder closed to others gives an empty set when
// combined with it.
constexpr QFileDevice::Permissions OPEN_TO_OTHERS = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
// "nobody" on Debian.
constexpr uid_t OTHER_USER = 65534;

// The first two blank-separated fields, the time stamp, are cut, so a line compares as its level
// and message.
QStringList log_messages()
{
    QStringList messages;
    for (const QString& line : read_text_file(get_logger().target()).split('\n', Qt::SkipEmptyParts))
        messages << line.section(' ', 2);
    return messages;
}

// The runtime folder the desktop gives, or the lack of a fit one.
enum class Runtime { Private, Unset, Relative, Missing, OpenToOthers };

// How a peer of another user fared: it could not reach the socket, or it got this answer.
enum class OtherUser { Unreachable, Answered, NoAnswer, Failed };

// Connects as another user from a child process and sends the request; only calls that are safe
// between fork and exit run in the child.
OtherUser request_as_other_user(const QString& socket_path)
{
    // The name is encoded before the fork because this allocates memory, which the child should
    // not do.
    const QByteArray path = QFile::encodeName(socket_path);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the process has given up the superuser's id it may no longer
        // change its group.
        if (::setgid(OTHER_USER) != 0 || ::setuid(OTHER_USER) != 0)
            ::_exit(int(OtherUser::Failed));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed, so the path copied in below is followed by a null byte.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // Only EACCES proves that permissions kept the child out. Any other error, such as a
        // missing socket, counts as a failure of the test and not as protection.
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(errno == EACCES ? int(OtherUser::Unreachable) : int(OtherUser::Failed));
        const char message[] = "show control panel\n";
        // The terminating null byte is left out, so 19 bytes are sent: 18 characters and the line
        // end.
        if (::write(socket, message, sizeof message - 1) != ssize_t(sizeof message - 1))
            ::_exit(int(OtherUser::Failed));
        pollfd readable{socket, POLLIN, 0};
        char answer[16];
        // poll also reports a closed connection as readable, but read then returns 0. A hang-up
        // without an answer thus ends as NoAnswer, just like silence until the time limit.
        if (::poll(&readable, 1, WAIT_MS) == 1 && ::read(socket, answer, sizeof answer) > 0)
            ::_exit(int(OtherUser::Answered));
        ::_exit(int(OtherUser::NoAnswer));
    }
    // WNOHANG keeps waitpid from blocking the thread the listener needs. The limit is twice
    // WAIT_MS, so the child's own wait can run out first and still be reported as NoAnswer.
    int status = 0;
    // The listener answers in this process's event loop while the child waits.
    if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, WAIT_MS * 2)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        // The child has been killed and reaped by now, so no process is left over.
        return OtherUser::Failed;
    }
    // The child hands its OtherUser value over as its exit status. A child ended by a signal has
    // none and counts as Failed.
    return WIFEXITED(status) ? OtherUser(WEXITSTATUS(status)) : OtherUser::Failed;
}

// Asks as a second start does, while this thread's event loop serves the listener.
std::optional<ShowRequestOutcome> ask_while_listening()
{
    std::future<ShowRequestOutcome> asked = std::async(std::launch::async, ask_running_instance_to_show);
    // A wait of zero seconds only looks at the state, leaving the event loop free between looks.
    // After a timeout the return still blocks until the asking call ends, because the destructor
    // of a future from std::async waits for its thread.
    if (!QTest::qWaitFor([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, WAIT_MS))
        return std::nullopt;
    return asked.get();
}

// Works on the path alone, so the file need not exist. Given a folder it returns the parent, which
// lets a caller climb step by step.
QString folder_of(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// The runtime folder as the desktop makes it: the user's, closed to others.
QString make_runtime_folder(const QString& path)
{
    QDir().mkpath(path);
    // mkpath leaves the permissions to the process's umask, so they are set explicitly.
    QFile::setPermissions(path, OWNER_ONLY);
    return path;
}

}  // namespace

// Lets QTest carry a Runtime in a data column. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(Runtime)

class TestShowRequest : public QObject {
    Q_OBJECT
private slots:
    // Saved once, before any init replaces it; cleanup puts this value back after each test.
    void initTestCase() { previous_runtime_ = qgetenv("XDG_RUNTIME_DIR"); }

    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(QDir().mkpath(LOGS_PATH()));
        // The listener refuses a home folder that is open to others, so tests that fall back to it
        // need it closed.
        QVERIFY(QFile::setPermissions(HOME_PATH(), OWNER_ONLY));
        // The desktop's runtime folder, private to this test.
        qputenv("XDG_RUNTIME_DIR",
                QFile::encodeName(make_runtime_folder(QDir(home_->path()).filePath(QStringLiteral("run")))));
    }
    void cleanup()
    {
        qputenv("XDG_RUNTIME_DIR", previous_runtime_);
        home_.reset();
    }

    void the_request_shows_the_panel_and_is_answered()
    {
        ShowRequestListener listener;
        QVERIFY(listener.listen());
        struct stat socket_file { };
        QCOMPARE(::stat(QFile::encodeName(SHOW_REQUEST_SOCKET_PATH()).constData(), &socket_file), 0);
        // The mask leaves out the file type bits. Mode 0600 lets only the owner read and write the
        // socket.
        QCOMPARE(socket_file.st_mode & 0777, 0600u);
        QSignalSpy shown(&listener, &ShowRequestListener::show_requested);

        // The asking side has to hear Shown and the listening side has to signal exactly once, so
        // both ends of the exchange are checked.
        QCOMPARE(ask_while_listening(), std::optional(ShowRequestOutcome::Shown));
        QCOMPARE(shown.size(), 1);
        QVERIFY(log_messages().contains("INFO Another start asked for the control panel."));
    }

    void without_a_listener_nobody_is_asked()
    {
        // Called directly and not through ask_while_listening, since there is no listener that
        // would need the event loop.
        QCOMPARE(ask_running_instance_to_show(), ShowRequestOutcome::NoListener);
        ShowRequestListener listener;
        QVERIFY(listener.listen());
        QVERIFY(QFile::exists(SHOW_REQUEST_SOCKET_PATH()));
    }

    void closing_removes_the_socket_and_a_left_one_is_replaced()
    {
        {
            // The inner scope ends the listener, whose destructor must remove the socket file.
            ShowRequestListener listener;
            QVERIFY(listener.listen());
        }
        QVERIFY(!QFile::exists(SHOW_REQUEST_SOCKET_PATH()));

        // A killed instance leaves its socket file behind, bound to nobody.
        const QByteArray path = QFile::encodeName(SHOW_REQUEST_SOCKET_PATH());
        // Closing a bound Unix socket does not delete its file, so bind and close leave the same
        // trace as a killed instance.
        const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(left);
        QVERIFY(QFile::exists(SHOW_REQUEST_SOCKET_PATH()));

        ShowRequestListener listener;
        // The file exists but nobody answers behind it, so listen has to replace it and not report
        // another instance. The request below proves the new socket can be reached.
        QVERIFY(listener.listen());
        QSignalSpy shown(&listener, &ShowRequestListener::show_requested);
        QCOMPARE(ask_while_listening(), std::optional(ShowRequestOutcome::Shown));
    }

    void anything_but_the_one_message_is_refused_data()
    {
        QTest::addColumn<QByteArray>("sent");
        // True when the peer hangs up by itself; otherwise the listener has to end the connection.
        QTest::addColumn<bool>("close_after");
        QTest::newRow("another word") << QByteArray("quit\n") << false;
        // Correct text at the start is not enough: anything after the first line end spoils the
        // whole request.
        QTest::newRow("the message twice") << QByteArray("show control panel\nshow control panel\n") << false;
        QTest::newRow("the message with more after it") << QByteArray("show control panel\n; rm -rf ~\n") << false;
        // The peer stays connected and sends no more, so the listener must stop waiting by its own
        // decision.
        QTest::newRow("the message without its line end, then silence") << QByteArray("show control panel") << false;
        // 70000 bytes without a line end.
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
        // Both ends live in this thread, so the wait serves them both. It collects what arrives
        // until the connection is gone, so an answer sent just before the hang-up is not missed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer += peer.readAll();
                return peer.state() == QLocalSocket::UnconnectedState;
            },
            WAIT_MS));
        QCOMPARE(answer, QByteArray());
        QCOMPARE(shown.size(), 0);
        // A refusal is logged exactly once. For the peer that left by itself the log is not
        // examined.
        if (!close_after)
            QVERIFY(log_messages().filter(QRegularExpression("^ERROR The instance socket refused ")).size() == 1);

        // The listener goes on serving the one message.
        QCOMPARE(ask_while_listening(), std::optional(ShowRequestOutcome::Shown));
        QCOMPARE(shown.size(), 1);
    }

    void a_folder_open_to_others_gets_no_socket_data()
    {
        // Selects the place: false takes the socket to the home folder by unsetting
        // XDG_RUNTIME_DIR, true leaves it in the runtime folder.
        QTest::addColumn<bool>("runtime_folder");
        QTest::newRow("the home folder") << false;
        QTest::newRow("the program's folder in the runtime folder") << true;
    }
    void a_folder_open_to_others_gets_no_socket()
    {
        QFETCH(bool, runtime_folder);
        if (!runtime_folder)
            qunsetenv("XDG_RUNTIME_DIR");
        // Asked for after the variable is changed, as the path depends on it.
        const QString folder = folder_of(SHOW_REQUEST_SOCKET_PATH());
        QVERIFY(QDir().mkpath(folder));
        // Mode 0705: others may list and enter the folder. It is made before listen runs, so
        // listen meets an existing folder that is unfit.
        QVERIFY(QFile::setPermissions(folder, OWNER_ONLY | QFileDevice::ReadOther | QFileDevice::ExeOther));
        ShowRequestListener listener;
        const ShowRequestListener::Listening listening = listener.listen();
        QCOMPARE(listening.outcome, ShowRequestListener::Listening::Outcome::Failed);
        // The message must name the folder, so the user can tell which one to close.
        QVERIFY2(listening.error.contains(folder), qPrintable(listening.error));
        QVERIFY(!QFile::exists(SHOW_REQUEST_SOCKET_PATH()));
    }

    void the_socket_lies_in_the_runtime_folder_when_it_is_fit_data()
    {
        QTest::addColumn<Runtime>("runtime");
        QTest::addColumn<QString>("name");
        // Whether the socket is expected in the runtime folder; otherwise it falls back to the
        // home folder.
        QTest::addColumn<bool>("used");
        QTest::newRow("the user's own, closed to others") << Runtime::Private << "run" << true;
        QTest::newRow("none") << Runtime::Unset << QString() << false;
        QTest::newRow("a relative path") << Runtime::Relative << "run" << false;
        QTest::newRow("missing") << Runtime::Missing << "gone" << false;
        QTest::newRow("open to others") << Runtime::OpenToOthers << "open" << false;
        // The folder itself is fit, so only its length rules it out. On Linux a socket address
        // holds 108 bytes; 90 characters and the 20 of "/corvantis/instance-" make 110, even
        // before the path of the temporary home.
        QTest::newRow("too long for a socket's address") << Runtime::Private << QString(90, QLatin1Char('r')) << false;
    }
    void the_socket_lies_in_the_runtime_folder_when_it_is_fit()
    {
        QFETCH(Runtime, runtime);
        QFETCH(QString, name);
        QFETCH(bool, used);
        // The relative case keeps the bare name "run". For the missing case no folder is made, so
        // "gone" does not exist.
        const QString path = runtime == Runtime::Relative ? name : QDir(home_->path()).filePath(name);
        if (runtime == Runtime::Private || runtime == Runtime::OpenToOthers)
            make_runtime_folder(path);
        // Mode 0701: the right to enter, without reading, is already enough to make the folder
        // unfit.
        if (runtime == Runtime::OpenToOthers)
            QVERIFY(QFile::setPermissions(path, OWNER_ONLY | QFileDevice::ExeOther));
        if (runtime == Runtime::Unset)
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));

        const QString socket = SHOW_REQUEST_SOCKET_PATH();
        if (used) {
            // The socket lies in a subfolder of the program's own, not directly in the runtime
            // folder.
            QCOMPARE(folder_of(socket), QDir(path).filePath(QStringLiteral("corvantis")));
            QVERIFY2(QFileInfo(socket).fileName().startsWith(QLatin1String("instance-")), qPrintable(socket));
        } else {
            QCOMPARE(socket, QDir(HOME_PATH()).filePath(QStringLiteral("instance.sock")));
        }
        ShowRequestListener listener;
        QVERIFY(listener.listen());
        // Holds for both places: after listen, group and others have no rights to the folder that
        // contains the socket.
        QCOMPARE(QFile::permissions(folder_of(socket)) & OPEN_TO_OTHERS, QFileDevice::Permissions());
        QSignalSpy shown(&listener, &ShowRequestListener::show_requested);
        QCOMPARE(ask_while_listening(), std::optional(ShowRequestOutcome::Shown));
        QCOMPARE(shown.size(), 1);
    }

    // The user may start the program with another home folder beside the usual one; each home folder
    // has its own instance.
    void each_home_folder_has_its_own_socket_in_the_runtime_folder()
    {
        const QString first = SHOW_REQUEST_SOCKET_PATH();
        ShowRequestListener first_listener;
        QVERIFY(first_listener.listen());
        // From here on HOME_PATH() and the socket path follow this second home, while
        // XDG_RUNTIME_DIR stays the same.
        const test::TempHome other_home;
        QVERIFY(QDir().mkpath(HOME_PATH()));
        const QString second = SHOW_REQUEST_SOCKET_PATH();
        QVERIFY(second != first);
        // Same folder but different paths, so it is the file name that tells the homes apart.
        QCOMPARE(folder_of(second), folder_of(first));
        // The first listener is still open, so a false answer shows that the question goes to the
        // second home's socket.
        QVERIFY(!running_instance_listens());
        ShowRequestListener second_listener;
        QVERIFY(second_listener.listen());
        QVERIFY(running_instance_listens());
    }

    // Two instances both passed the heartbeat guard: the second must not take the first's socket.
    void a_second_listener_leaves_the_first_reachable()
    {
        ShowRequestListener first;
        QVERIFY(first.listen());
        QSignalSpy first_shown(&first, &ShowRequestListener::show_requested);
        {
            // The scope ends the second listener while the first is alive, to show that its
            // destructor leaves the first's socket file alone.
            ShowRequestListener second;
            QSignalSpy second_shown(&second, &ShowRequestListener::show_requested);
            QCOMPARE(second.listen().outcome, ShowRequestListener::Listening::Outcome::AnotherInstanceListens);
            QCOMPARE(ask_while_listening(), std::optional(ShowRequestOutcome::Shown));
            QCOMPARE(first_shown.size(), 1);
            QCOMPARE(second_shown.size(), 0);
        }
        // The second has ended; the first is still there to be asked.
        QVERIFY(QFile::exists(SHOW_REQUEST_SOCKET_PATH()));
        QCOMPARE(ask_while_listening(), std::optional(ShowRequestOutcome::Shown));
        // One signal for each of the two requests, before and after the second listener's end.
        QCOMPARE(first_shown.size(), 2);
    }

    // A start asks whether an instance listens at every start; the running one neither shows its
    // panel nor logs a refusal for it.
    void asking_whether_an_instance_listens_leaves_it_in_peace()
    {
        QVERIFY(!running_instance_listens());
        ShowRequestListener listener;
        QVERIFY(listener.listen());
        QSignalSpy shown(&listener, &ShowRequestListener::show_requested);
        // Only lines added after this count are compared below, so what listen itself may log does
        // not matter.
        const qsizetype logged_before = log_messages().size();
        // Asked from another thread, so the event loop here can take and drop the connection
        // meanwhile.
        std::future<bool> asked = std::async(std::launch::async, running_instance_listens);
        QVERIFY(QTest::qWaitFor([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                WAIT_MS));
        QVERIFY(asked.get());
        // The connection is let go at once, not after the wait for a silent peer.
        QVERIFY(QTest::qWaitFor([&] { return listener.findChildren<QLocalSocket*>().isEmpty(); }, WAIT_MS));
        // Checked only after the listener has let go of the connection, when a late signal or log
        // line would have shown up.
        QCOMPARE(shown.size(), 0);
        QCOMPARE(log_messages().mid(logged_before), QStringList());
        listener.close();
        // An explicit close must end the listening while the object still exists.
        QVERIFY(!running_instance_listens());
    }

    void another_user_neither_reaches_the_socket_nor_is_heard_data() { a_folder_open_to_others_gets_no_socket_data(); }
    void another_user_neither_reaches_the_socket_nor_is_heard()
    {
        // Without the superuser's rights the child could not change its user id, and each request
        // would end as Failed.
        if (::getuid() != 0)
            QSKIP("only the superuser can act as another user");
        QFETCH(bool, runtime_folder);
        if (!runtime_folder)
            qunsetenv("XDG_RUNTIME_DIR");
        ShowRequestListener listener;
        QVERIFY(listener.listen());
        const QString socket = SHOW_REQUEST_SOCKET_PATH();
        QSignalSpy shown(&listener, &ShowRequestListener::show_requested);
        // Everything above the folders the program makes private may be open; they are not.
        QVERIFY(QFile::setPermissions(home_->path(), OWNER_ONLY | QFileDevice::ExeOther));
        // The home's parent folder can now be entered by others, so the EACCES has to come from a
        // closed folder further down.
        QCOMPARE(request_as_other_user(socket), OtherUser::Unreachable);

        // Should the folders and the socket be opened up after all, the peer check still refuses.
        for (QString folder = folder_of(socket); folder != home_->path(); folder = folder_of(folder))
            QVERIFY(QFile::setPermissions(folder, OWNER_ONLY | QFileDevice::ExeOther));
        // Mode 0666. Connecting needs write permission on the socket and the right to enter each
        // folder above it. The loop has opened those upwards, for the runtime case "run/corvantis"
        // and then "run".
        QVERIFY(QFile::setPermissions(socket,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther));
        // The child now connects and sends the correct message, yet gets no answer, because the
        // listener looks at the user id behind the connection.
        QCOMPARE(request_as_other_user(socket), OtherUser::NoAnswer);
        QCOMPARE(shown.size(), 0);
        QVERIFY(log_messages().contains(
            QStringLiteral("ERROR The instance socket refused a process of user id %1.").arg(OTHER_USER)));
    }

private:
    QByteArray previous_runtime_;
    std::unique_ptr<test::TempHome> home_;
};

// Creates an application object without a GUI, which gives the waits an event loop but needs no
// display.
QTEST_GUILESS_MAIN(TestShowRequest)
#include "tst_showrequest.moc"
