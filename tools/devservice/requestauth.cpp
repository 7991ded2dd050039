/*
 * Reads the credentials and the origin of a request. Both credential readers go through
 * authorization(), which matches the scheme and returns the rest of the header; bearer_token turns
 * a missing header into an empty string, while basic_credentials reports it as nullopt.
 */
#include "requestauth.h"

#include "serviceoptions.h"

namespace corvantis::devservice {
namespace {

// The credentials after "<scheme> " of the Authorization header; the scheme in any case.
std::optional<QString> authorization(const httplib::Request& request, const QString& scheme)
{
    const QString header = QString::fromStdString(request.get_header_value("Authorization")).trimmed();
    const QString prefix = scheme + QLatin1Char(' ');
    if (!header.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    return header.mid(prefix.size()).trimmed();
}

}  // namespace

QString bearer_token(const httplib::Request& request)
{
    return authorization(request, QStringLiteral("Bearer")).value_or(QString());
}

std::optional<BasicCredentials> basic_credentials(const httplib::Request& request)
{
    const std::optional<QString> encoded = authorization(request, QStringLiteral("Basic"));
    if (!encoded)
        return std::nullopt;
    // Strict decoding: one invalid character refuses the header instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(encoded->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray& pair = *decoded;
    // Splits at the first colon, so "ann:a:b" gives user "ann" and password "a:b".
    const qsizetype colon = pair.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    return BasicCredentials{QString::fromUtf8(pair.left(colon)), QString::fromUtf8(pair.mid(colon + 1))};
}

bool is_loopback_peer(const httplib::Request& request)
{
    QString address = QString::fromStdString(request.remote_addr);
    if (address.startsWith(QLatin1String("::ffff:")))
        address = address.mid(7);
    return is_loopback_address(address);
}

}  // namespace corvantis::devservice
