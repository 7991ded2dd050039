#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

namespace corvantis {

// A second start of the program ends at the single-instance guard, but first it asks the running
// instance to bring its control panel forward, so that a start from the launcher always shows
// something. The two talk over a local socket that only this user can reach: its folder is the
// user's alone (0700), the socket file too (0600), and on Linux the listener also checks that the
// peer runs as this user. The socket carries one fixed message and its answer; anything else is
// refused and logged. A socket that answers is also how a start tells that an instance runs.

// Where the running instance of this home folder listens: in the desktop's runtime folder
// ($XDG_RUNTIME_DIR, private to the user and local to the machine even when the home folder lies on
// a network share), named after the home folder; in the home folder itself where there is no fit
// runtime folder, or its path would be too long for a socket's address. Any thread.
QString SHOW_REQUEST_SOCKET_PATH();

enum class ShowRequestOutcome {
    Shown,  // the running instance took the request
    NoListener,  // nobody listens: the other instance is gone, or has not got as far as listening
    NoAnswer,  // someone listens but did not take the request in time
};

// Sends the request and waits a bounded time for the answer. It runs before the application
// object exists, so it waits on the socket itself rather than in an event loop. Any thread.
ShowRequestOutcome ask_running_instance_to_show();

// Whether an instance listens on the socket. It asks for nothing: the connection is closed at once.
// A listener whose process is stopped (a computer asleep) still counts. Any thread.
bool running_instance_listens();

// The running instance's side. listen() takes the socket unless another instance listens on it:
// a socket file that nobody answers on (an ended instance left it) is replaced, and two starts
// that get here together take turns, so the second finds the first listening. It fails with the
// reason when the socket cannot be made private. Each connection gets a few seconds to send the
// message; show_requested() is emitted for each accepted one. Closing (or destroying) a listener
// that listens removes the socket file. GUI thread only.
class ShowRequestListener : public QObject {
    Q_OBJECT
public:
    struct [[nodiscard]] Listening {
        enum class Outcome { Listening, AnotherInstanceListens, Failed };
        Outcome outcome;
        // Why the socket could not be made; empty otherwise.
        QString error;

        explicit operator bool() const { return outcome == Outcome::Listening; }
    };

    explicit ShowRequestListener(QObject* parent = nullptr);
    ~ShowRequestListener() override;

    Listening listen();
    void close();

signals:
    void show_requested();

private:
    Listening take_socket(const QString& path);
    void accept_pending();
    void read_request(QLocalSocket* peer);
    void refuse(QLocalSocket* peer, const QString& reason);

    QLocalServer server_;
};

}  // namespace corvantis
