/*
 * Makes a local development service fail in a chosen way and restores it. apply() either stops the
 * service, redirects the client to a second service with a stranger's certificate, or injects a
 * forced answer on one route. clear() undoes all of these, and must be called before the
 * destructor if the service is to be used again, since the destructor resets only the time-outs.
 * The free functions give tests the expected outcome of each fault and the routes to put it on.
 */
#include "servicefaults.h"

#include "core/deployment.h"
#include "service/apirequest.h"

namespace corvantis::test {

bool is_connection_fault(ServiceFault fault)
{
    // These are the same three faults for which status_seen() gives 0; keep both in step.
    return fault == ServiceFault::Refused || fault == ServiceFault::UntrustedCertificate
        || fault == ServiceFault::Stalled;
}

int status_seen(ServiceFault fault, int success_status)
{
    switch (fault) {
    case ServiceFault::Refused:
    case ServiceFault::UntrustedCertificate:
    case ServiceFault::Stalled:
        return 0;
    case ServiceFault::Status401:
        return 401;
    case ServiceFault::Status404:
        return 404;
    case ServiceFault::Status500:
        return 500;
    case ServiceFault::Malformed:
    case ServiceFault::Truncated:
    case ServiceFault::MissingMembers:
        // The status looks like success, so only the body shows the client that something is
        // wrong: 201 for create_computer(), 200 for the other routes.
        return success_status;
    }
    return 0;
}

const char* fault_name(ServiceFault fault)
{
    switch (fault) {
    case ServiceFault::Refused:
        return "refused";
    case ServiceFault::UntrustedCertificate:
        return "untrusted certificate";
    case ServiceFault::Status401:
        return "401";
    case ServiceFault::Status404:
        return "404";
    case ServiceFault::Status500:
        return "500";
    case ServiceFault::Stalled:
        return "stalled";
    case ServiceFault::Malformed:
        return "malformed";
    case ServiceFault::Truncated:
        return "truncated";
    case ServiceFault::MissingMembers:
        return "missing members";
    }
    return "";
}

namespace route {
ServiceRoute login()
{
    return {"POST", QStringLiteral("/api/v1/auth/login"), 200};
}
ServiceRoute create_computer()
{
    return {"POST", QStringLiteral("/api/v1/backups/create"), 201};
}
ServiceRoute update_computer()
{
    return {"PUT", QStringLiteral("/api/v1/backups/update/\\d+"), 200};
}
ServiceRoute get_computer()
{
    // The pattern asks for digits, so it does not match the get_my path of get_computers(), which
    // shares its prefix and method.
    return {"GET", QStringLiteral("/api/v1/backups/\\d+"), 200};
}
ServiceRoute get_computers()
{
    return {"GET", QStringLiteral("/api/v1/backups/get_my"), 200};
}
ServiceRoute space_usage()
{
    return {"GET", QStringLiteral("/api/v1/user/space-usage"), 200};
}
ServiceRoute maintenance()
{
    return {"POST", QStringLiteral("/api/v1/backups/maintenance/\\d+"), 200};
}
ServiceRoute inherit()
{
    return {"POST", QStringLiteral("/api/v1/inherit/\\d+/\\d+"), 200};
}
ServiceRoute change_password()
{
    return {"POST", QStringLiteral("/api/v1/auth/change-password"), 200};
}
}  // namespace route

FaultyService::FaultyService(DevService& service)
    : service_(service)
{
}

FaultyService::~FaultyService()
{
    set_request_timeouts_for_tests();
}

// Does not undo an earlier fault; call clear() between two faults. After a refusal the service is
// stopped until then.
bool FaultyService::apply(ServiceFault fault, const ServiceRoute& route, int after)
{
    error_.clear();
    DevServiceFault injected{route.method, route.path_pattern, 0, 0, QString(), 0, after};
    switch (fault) {
    case ServiceFault::Refused:
        // Returns without injecting anything, as nothing is left running to answer.
        service_.stop();
        return true;
    case ServiceFault::UntrustedCertificate:
        return point_at_stranger();
    case ServiceFault::Status401:
    case ServiceFault::Status404:
    case ServiceFault::Status500:
        injected.status = status_seen(fault, route.success_status);
        break;
    case ServiceFault::Stalled:
        // The client gives up at 1500 ms and the answer is due at 4000 ms, a margin of 2500 ms, so
        // the 503 below is not what it sees and status_seen() gives 0.
        set_request_timeouts_for_tests({CLIENT_TIMEOUT_MS, CLIENT_TIMEOUT_MS, CLIENT_TIMEOUT_MS});
        injected.status = 503;
        injected.delay_ms = STALL_MS;
        break;
    case ServiceFault::Malformed:
        injected.status = route.success_status;
        injected.body = QStringLiteral("malformed");
        break;
    case ServiceFault::Truncated:
        injected.status = route.success_status;
        injected.body = QStringLiteral("truncated");
        break;
    case ServiceFault::MissingMembers:
        // A forced status answers {"message": "Injected fault."}: an object with none of the
        // members that any call reads.
        injected.status = route.success_status;
        break;
    }
    // Reached only by the faults that live on a route; the other two have returned above.
    if (!service_.fault(injected)) {
        error_ = QStringLiteral("the service refused the fault");
        return false;
    }
    return true;
}

bool FaultyService::clear()
{
    error_.clear();
    // Comes first, so the time-outs are back even when a later step fails.
    set_request_timeouts_for_tests();
    // Only a refusal leaves the service stopped; it has to run again before its faults can be
    // cleared.
    if (!service_.is_running() && !service_.start()) {
        error_ = service_.error();
        return false;
    }
    // Points the client back at the real service after point_at_stranger().
    service_.apply_to_environment();
    if (!service_.clear_faults()) {
        error_ = QStringLiteral("the service kept its faults");
        return false;
    }
    return true;
}

QStringList FaultyService::built_in_tokens() const
{
    QStringList tokens{service_.auth_token()};
    // The stranger stays after clear(), so its token is still listed once it has been started.
    if (stranger_)
        tokens.append(stranger_->auth_token());
    return tokens;
}

// The client keeps trusting only the real service's authority while the stranger answers.
bool FaultyService::point_at_stranger()
{
    // Started on first use and kept for later calls. It gets the same accounts as the real
    // service; if it fails to start it is dropped, so the next call tries afresh.
    if (!stranger_) {
        stranger_ = std::make_unique<DevService>(service_.accounts(), 60, DevService::Certificate::Stranger);
        if (!stranger_->start()) {
            error_ = stranger_->error();
            stranger_.reset();
            return false;
        }
    }
    qputenv("CORVANTIS_BASE_AUTH_URL", stranger_->base_url().toUtf8());
    qputenv("CORVANTIS_CA_FILE", service_.ca_file().toUtf8());
    // Reloaded after both variables are set, so the new address and the authority file take effect
    // together.
    reload_deployment();
    return true;
}

}  // namespace corvantis::test
