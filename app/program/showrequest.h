#pragma once

#include "core/result.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

namespace corvantis {

// A second start of the program ends at the heartbeat guard, but first it asks the running instance
// to bring its control panel forward, so that a start from the launcher always shows something.
// The two talk over a local socket in the home folder: the folder is the user's alone (0700), the
// socket file too (0600), and on Linux the listener also checks that the peer runs as this user.
// The socket carries one fixed message and its answer; anything else is refused and logged.

// Where the running instance listens.
QString SHOW_REQUEST_SOCKET_PATH();

enum class ShowRequestOutcome {
    Shown,  // the running instance took the request
    NoListener,  // nobody listens: the other instance is still in its first-run dialogs, or gone
    NoAnswer,  // someone listens but did not take the request in time
};

// Sends the request and waits a bounded time for the answer. It runs before the application
// object exists, so it waits on the socket itself rather than in an event loop. Any thread.
ShowRequestOutcome ask_running_instance_to_show();

// The running instance's side. listen() replaces a socket file that an ended instance left (only
// the one instance that passed the guard calls it) and fails with the reason when the socket cannot
// be made private. Each connection gets a few seconds to send the message; show_requested() is
// emitted for each accepted one. Closing (or destroying) the listener removes the socket file.
// GUI thread only.
class ShowRequestListener : public QObject {
    Q_OBJECT
public:
    explicit ShowRequestListener(QObject* parent = nullptr);
    ~ShowRequestListener() override;

    Result listen();

signals:
    void show_requested();

private:
    void accept_pending();
    void read_request(QLocalSocket* peer);
    void refuse(QLocalSocket* peer, const QString& reason);

    QLocalServer server_;
};

}  // namespace corvantis
