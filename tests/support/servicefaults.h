#pragma once

#include "devservicefixture.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

namespace corvantis::test {

// The ways the service can fail a call, as the client meets them: no connection, a peer it must
// not trust, a refusal, an answer that never comes in time, and answers it cannot use.
enum class ServiceFault {
    Refused,  // the service is down: nothing listens on its port
    UntrustedCertificate,  // a peer whose certificate no trusted authority issued
    Status401,
    Status404,
    Status500,
    Stalled,  // the answer comes after the client has given up waiting
    Malformed,  // the success status with a body that is no JSON
    Truncated,  // the success status with the first half of a JSON body
    MissingMembers,  // the success status with a JSON object that lacks what the call reads
};

inline const QList<ServiceFault> EVERY_SERVICE_FAULT{ServiceFault::Refused,       ServiceFault::UntrustedCertificate,
                                                     ServiceFault::Status401,     ServiceFault::Status404,
                                                     ServiceFault::Status500,     ServiceFault::Stalled,
                                                     ServiceFault::Malformed,     ServiceFault::Truncated,
                                                     ServiceFault::MissingMembers};

// Whether the fault leaves the client without any answer, so that the call counts as a
// connection failure.
bool is_connection_fault(ServiceFault fault);
// The HTTP status the client sees with the fault; 0 for a connection failure.
int status_seen(ServiceFault fault, int success_status);
// A short name for a table row.
const char* fault_name(ServiceFault fault);

// One call of the service API, as the fault injection finds it.
struct ServiceRoute {
    QByteArray method;
    QString path_pattern;
    int success_status = 200;
};

namespace route {
ServiceRoute login();
ServiceRoute create_computer();
ServiceRoute update_computer();
ServiceRoute get_computer();
ServiceRoute get_computers();
ServiceRoute space_usage();
ServiceRoute maintenance();
ServiceRoute inherit();
ServiceRoute change_password();
}  // namespace route

// Puts one fault on a running local service and takes it away again. A fault on a route stays
// until it is cleared (count 0), so that every call of the route meets it; refusal and the
// untrusted certificate concern every route. A spoilt answer comes with a forced status, so that
// the service's own handler never runs and a spoilt call changes nothing there; a stalled answer
// waits longer than the client's time-outs, which are shortened for it (and restored by
// clear()), so that the wait stays short. GUI or test thread only.
class FaultyService {
public:
    explicit FaultyService(DevService& service);
    ~FaultyService();
    FaultyService(const FaultyService&) = delete;
    FaultyService& operator=(const FaultyService&) = delete;

    // False when the fault could not be put in place; error() says why. The first `after` calls of
    // the route pass untouched (not for refusal and the untrusted certificate, which take every
    // call at once).
    bool apply(ServiceFault fault, const ServiceRoute& route, int after = 0);
    // Back to a healthy service that the client trusts, with the program's own time-outs.
    bool clear();
    QString error() const { return error_; }

    // The built-in tokens of every service this one started, for a scan of secrets.
    QStringList built_in_tokens() const;

    // How long the client waits for a stalled answer, and how long the answer stalls.
    static constexpr int CLIENT_TIMEOUT_MS = 1500;
    static constexpr int STALL_MS = 4000;

private:
    bool point_at_stranger();

    DevService& service_;
    std::unique_ptr<DevService> stranger_;
    QString error_;
};

}  // namespace corvantis::test

Q_DECLARE_METATYPE(corvantis::test::ServiceFault)
