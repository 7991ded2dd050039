/*
 * Turns the command line into checked service options. parse_options declares the options, lets Qt
 * split the arguments, then checks the values in order and stops at the first problem. The caller
 * gets one of three results: a help text, an error or the complete options. The loopback tests
 * serve both the address to listen on and the host of the Ceph gateway.
 */
#include "serviceoptions.h"

#include "cephbuckets.h"

#include <QCommandLineParser>
#include <QUrl>

#include <arpa/inet.h>

namespace corvantis::devservice {
namespace {

const char* const DESCRIPTION
    = "The local backup service: answers the client's REST calls over HTTPS on a loopback port and\n"
      "keeps the repositories on a restic REST server (rclone serve restic) that it runs itself.\n"
      "Fault injection and inspection routes live under /_admin (loopback only, built-in token).";

// The number in text if it lies from lowest to highest, both included. Empty text, other
// characters and a value too large for an int clear ok, so with the port's range "0" and "65535"
// pass while "70000" and "http" give nullopt.
std::optional<int> parse_number(const QString& text, int lowest, int highest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

}  // namespace

// The name localhost is matched as text and nothing is looked up, so another name that resolves to
// loopback is refused. The comparison is case-sensitive.
bool is_loopback_host(const QString& host)
{
    return host == QLatin1String("localhost") || is_loopback_address(host);
}

bool is_loopback_address(const QString& address)
{
    // A character outside Latin-1 does not survive as a digit, dot or colon, so such text fails
    // both parses below.
    const QByteArray text = address.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

// The first element of arguments must be the program's name, since Qt skips it when parsing.
// Nothing is printed and the process is not ended here; that is left to the caller.
ParsedOptions parse_options(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(DESCRIPTION));
    const QCommandLineOption help_option({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Show this help and end."));
    // Where an option has a default as its last argument, value() returns it when the option is
    // absent. These defaults overwrite the ones in ServiceOptions, so a changed default has to be
    // changed in both places and in the help text.
    const QCommandLineOption host_option(
        QStringLiteral("host"),
        QStringLiteral("Loopback address to serve on (default 127.0.0.1); other addresses are refused."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port_option(QStringLiteral("port"),
                                         QStringLiteral("HTTPS port; 0 picks a free one (default 0)."),
                                         QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption port_file_option(
        QStringLiteral("port-file"),
        QStringLiteral("Write the port to this file once the service answers (replaced atomically)."),
        QStringLiteral("file"));
    const QCommandLineOption cert_option(QStringLiteral("cert"),
                                         QStringLiteral("PEM certificate chain of the server (required)."),
                                         QStringLiteral("file"));
    const QCommandLineOption key_option(
        QStringLiteral("key"), QStringLiteral("PEM private key of the server (required)."), QStringLiteral("file"));
    const QCommandLineOption seed_option(
        QStringLiteral("seed"),
        QStringLiteral("JSON array of {\"username\", \"password\", \"quota_bytes\"}: accounts added when "
                       "the state does not hold them yet."),
        QStringLiteral("file"));
    const QCommandLineOption state_option(
        QStringLiteral("state-dir"),
        QStringLiteral("Folder for state.json (accounts and computer records), storage/ (the "
                       "repositories) and htpasswd (required)."),
        QStringLiteral("folder"));
    const QCommandLineOption token_option(
        QStringLiteral("auth-token"),
        QStringLiteral("The built-in bearer token that the login call and the admin routes require "
                       "(required)."),
        QStringLiteral("token"));
    const QCommandLineOption rclone_option(
        QStringLiteral("rclone"),
        QStringLiteral("The rclone program that serves the repositories (default: rclone on PATH)."),
        QStringLiteral("path"), QStringLiteral("rclone"));
    const QCommandLineOption maintenance_option(
        QStringLiteral("maintenance-seconds"),
        QStringLiteral("How long a computer stays under maintenance once asked for (default 60)."),
        QStringLiteral("seconds"), QStringLiteral("60"));
    const QCommandLineOption ceph_gateway_option(
        QStringLiteral("ceph-gateway"),
        QStringLiteral("Keep the repositories in buckets of this Ceph object gateway (an S3 address on loopback) "
                       "instead of on the REST server; new records get storage of type backup_ceph."),
        QStringLiteral("url"));
    const QCommandLineOption ceph_conf_option(
        QStringLiteral("ceph-conf"), QStringLiteral("The Ceph cluster's configuration file (with --ceph-gateway)."),
        QStringLiteral("file"));
    const QCommandLineOption ceph_tenant_option(
        QStringLiteral("ceph-tenant"),
        QStringLiteral("The gateway tenant that holds this service's users and buckets (default corvantis)."),
        QStringLiteral("name"), QStringLiteral("corvantis"));
    const QCommandLineOption ceph_ca_option(
        QStringLiteral("ceph-ca"),
        QStringLiteral("The authority of the gateway's certificate, for the service's own copies (with an "
                       "https gateway)."),
        QStringLiteral("file"));
    // An option left out of this list is unknown to the parser, and using it makes the whole
    // command line fail.
    parser.addOptions({help_option, host_option, port_option, port_file_option, cert_option, key_option, seed_option,
                       state_option, token_option, rclone_option, maintenance_option, ceph_gateway_option,
                       ceph_conf_option, ceph_tenant_option, ceph_ca_option});

    ParsedOptions parsed;
    // parse() reports an unknown option or a missing value through its result, unlike process(),
    // which would end the program itself.
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    // Help comes before the checks of the values, so --help works without the required options. An
    // unknown option next to it still gives the error above.
    if (parser.isSet(help_option)) {
        parsed.help = parser.helpText();
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().constFirst();
        return parsed;
    }

    ServiceOptions options;
    options.host = parser.value(host_option);
    if (!is_loopback_host(options.host)) {
        parsed.error = QStringLiteral("--host must be a loopback address.");
        return parsed;
    }
    // Defaults pass through the same check as given values. The maintenance limit is 86400 * 365 =
    // 31536000 seconds, a year of 365 days, which fits an int.
    const std::optional<int> port = parse_number(parser.value(port_option), 0, 65535);
    const std::optional<int> maintenance = parse_number(parser.value(maintenance_option), 0, 86400 * 365);
    if (!port || !maintenance) {
        parsed.error = QStringLiteral("--port and --maintenance-seconds take a number in range.");
        return parsed;
    }
    options.port = *port;
    options.maintenance_seconds = *maintenance;
    options.port_file = parser.value(port_file_option);
    options.cert_file = parser.value(cert_option);
    options.key_file = parser.value(key_option);
    options.seed_file = parser.value(seed_option);
    options.state_dir = parser.value(state_option);
    options.auth_token = parser.value(token_option);
    options.rclone = parser.value(rclone_option);
    // An option that was left out and one given with an empty value both read as an empty string,
    // so both are refused. Whether the files exist is not examined here.
    if (options.cert_file.isEmpty() || options.key_file.isEmpty() || options.state_dir.isEmpty()
        || options.auth_token.isEmpty()) {
        parsed.error = QStringLiteral("--cert, --key, --state-dir and --auth-token are required.");
        return parsed;
    }
    options.ceph_gateway = parser.value(ceph_gateway_option);
    options.ceph_conf = parser.value(ceph_conf_option);
    options.ceph_tenant = parser.value(ceph_tenant_option);
    options.ceph_ca = parser.value(ceph_ca_option);
    // The gateway's address decides the kind of storage. Without it the other Ceph options are
    // carried along and none of the rules below applies to them.
    if (!options.ceph_gateway.isEmpty()) {
        const QUrl gateway(options.ceph_gateway);
        if (!gateway.isValid()
            || (gateway.scheme() != QLatin1String("http") && gateway.scheme() != QLatin1String("https"))
            || !is_loopback_host(gateway.host()) || options.ceph_conf.isEmpty()
            || !CephBuckets::is_valid_tenant(options.ceph_tenant)) {
            parsed.error = QStringLiteral("--ceph-gateway takes an http or https address on loopback, and needs "
                                          "--ceph-conf and a --ceph-tenant of letters, digits and _.");
            return parsed;
        }
    }
    // Reached only when every check has passed, so a set options value means that error and help
    // are empty.
    parsed.options = options;
    return parsed;
}

}  // namespace corvantis::devservice
