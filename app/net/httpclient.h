#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace corvantis {

struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // HTTP Basic credentials; sent only when user is not empty.
    QString basic_user;
    QString basic_password;
    // A hung peer must not hold a worker thread forever: these bound the connection set-up, a
    // transfer that stalls, and the whole exchange.
    int connect_timeout_ms = 15000;
    int stall_timeout_ms = 30000;
    int total_timeout_ms = 120000;
};

struct HttpResponse {
    // False when no answer arrived: an address refused here, a connection refused, unresolvable,
    // TLS refused, or timed out.
    bool answered = false;
    bool timed_out = false;
    // The peer could not be reached securely: its certificate could not be verified (an authority
    // this system does not trust, another host's name, expired) or no trusted authority could be
    // read. The transport error then names the problem and the setting that adds an authority.
    bool certificate_refused = false;
    long status = 0;
    QByteArray body;
    // What went wrong in transport, for the log; never holds request data.
    QString transport_error;
};

// Sends one request over HTTPS and waits for the answer on the calling thread. An address that
// does not begin with https:// is refused before anything is sent (plain http only to this
// machine's loopback), with a transport error that names the deployment setting to correct.
// Peer and host-name verification are always on; the deployment's extra CA file, when set, is
// trusted in addition to the system's authorities. Safe to call from several threads at once.
HttpResponse send_request(const HttpRequest& request);

}  // namespace corvantis
