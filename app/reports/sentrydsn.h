#pragma once

#include <QString>

#include <optional>

namespace corvantis {

// A reporting address "{scheme}://{public_key}@{host}[:port]/{project_id}", taken apart.
struct SentryDsn {
    QString public_key;
    // Where events are posted: "{scheme}://{host}[:port]/api/{project_id}/store/".
    QString store_url;
};

// Nothing unless the scheme is http or https, the key is 32 hex digits, a host is given and the
// path is one project number.
std::optional<SentryDsn> parse_sentry_dsn(const QString& address);

}  // namespace corvantis
