#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis::devservice {

struct ServiceOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;
    QString port_file;
    QString cert_file;
    QString key_file;
    QString seed_file;
    QString state_dir;
    QString auth_token;
    QString rclone = QStringLiteral("rclone");
    int maintenance_seconds = 60;
    // Set, the repositories live in buckets of this Ceph object gateway instead of on the REST server.
    QString ceph_gateway;
    QString ceph_conf;
    QString ceph_tenant = QStringLiteral("corvantis");
    QString ceph_ca;
};

struct ParsedOptions {
    std::optional<ServiceOptions> options;
    // Set when the command line was refused; also the text to print.
    QString error;
    // Set for --help: print it and end successfully.
    QString help;
};

ParsedOptions parse_options(const QStringList& arguments);

// Only loopback addresses: the service has no protection meant for any other network.
bool is_loopback_host(const QString& host);
// A numeric IPv4 or IPv6 loopback address.
bool is_loopback_address(const QString& address);

}  // namespace corvantis::devservice
