/*
 * Sends one HTTP request with libcurl and blocks the calling thread until it ends. send_request()
 * first asks refusal_of(), so a refused address is logged and returned before curl is touched;
 * otherwise a new handle is set up, run once and its outcome put into an HttpResponse. Transport
 * failures come back as text in transport_error, with a flag for a timeout or a certificate
 * problem. Each call has its own handle, header list and body buffer, while curl's global set-up
 * is done once for the process.
 */
#include "net/httpclient.h"

#include "core/deployment.h"
#include "core/logger.h"

#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace corvantis {
namespace {

// curl's global set-up must be complete before a handle is made. call_once also makes a second
// thread wait here until the first has finished it.
void ensure_curl_initialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl calls this for each piece of the body as it arrives, so the body grows over several calls.
// Returning anything but size * count would make curl end the transfer with a write error.
size_t append_to_body(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

struct CurlHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The deployment setting an address was built from, so that a refusal names what to correct.
QString setting_behind(const QString& url)
{
    // The first match wins, so the order matters when one setting's address is the beginning of
    // another's. Empty settings are skipped because every address starts with an empty string.
    const DeploymentSettings settings = deployment();
    const auto starts = [&url](const QString& base) { return !base.isEmpty() && url.startsWith(base); };
    if (settings.is_dev && starts(settings.base_auth_url_dev))
        return QStringLiteral("base_auth_url_dev (CORVANTIS_BASE_AUTH_URL_DEV)");
    if (starts(settings.base_auth_url))
        return QStringLiteral("base_auth_url (CORVANTIS_BASE_AUTH_URL)");
    if (starts(settings.base_url))
        return QStringLiteral("base_url (CORVANTIS_BASE_URL)");
    // The report address is compared by host alone, so a different path or port on that host still
    // matches.
    const QUrl report(settings.report_address);
    if (report.isValid() && !report.host().isEmpty() && QUrl(url).host() == report.host())
        return QStringLiteral("report_address (CORVANTIS_REPORT_ADDRESS)");
    return QString();
}

// No function-local statics here: reports may still be sent while the program exits.
bool is_loopback(const QUrl& url)
{
    // QUrl gives an IPv6 host without its brackets, which is why the comparison below is with the
    // bare form.
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    // All four parts must be numbers from 0 to 255. A host name that merely begins with 127, such
    // as one ending in letters, therefore does not count as loopback.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.first() != QLatin1String("127"))
        return false;
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        bool number = false;
        const int value = part.toInt(&number);
        return number && value >= 0 && value <= 255;
    });
}

// Why the address is refused, or nothing. Plain http is allowed to this machine's loopback only:
// nothing sent there crosses a network, and the local peers of the tests speak it.
QString refusal_of(const QString& url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && is_loopback(parsed)))
        return QString();
    // Reached for http to another host, for any other scheme and for an address with no scheme, an
    // empty one included. When no setting matches, the message names only the file.
    const QString setting = setting_behind(url);
    return QStringLiteral("Refused to send a request to an address that does not begin with https://: the password "
                          "and tokens would travel unencrypted. ")
        + (setting.isEmpty() ? QStringLiteral("Correct the address in deployment.ini.")
                             : QStringLiteral("Correct the deployment setting ") + setting
                   + QStringLiteral(" in deployment.ini or the environment."));
}

// Decides both the certificate_refused flag and the advice added to the error text, so the two
// agree. An authority file that cannot be read counts as well as a peer whose certificate fails.
bool is_certificate_failure(CURLcode result)
{
    return result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CACERT_BADFILE
        || result == CURLE_SSL_ISSUER_ERROR || result == CURLE_SSL_INVALIDCERTSTATUS;
}

// What went wrong in transport: curl's own words about this transfer where it has them (they name
// the certificate problem), its general text for the code otherwise.
QString transport_error_of(CURLcode result, const char* details)
{
    // The buffer starts zeroed, so empty text means curl wrote no details for this transfer.
    const QString text = QString::fromUtf8(details).trimmed();
    QString error = text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : text;
    if (is_certificate_failure(result))
        error += QStringLiteral(". The peer cannot be reached securely; when its certificate comes from an authority "
                                "this system does not trust, name that authority's certificate file in the deployment "
                                "setting extra_ca_file (CORVANTIS_CA_FILE).");
    return error;
}

}  // namespace

HttpResponse send_request(const HttpRequest& request)
{
    HttpResponse response;
    response.transport_error = refusal_of(request.url);
    if (!response.transport_error.isEmpty()) {
        get_logger().error(response.transport_error);
        return response;
    }
    ensure_curl_initialised();
    std::unique_ptr<CURL, CurlHandleDeleter> handle(curl_easy_init());
    if (!handle) {
        response.transport_error = QStringLiteral("cannot create a transfer");
        return response;
    }
    CURL* curl = handle.get();

    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    // Keeps curl from using signals for its timeouts; a signal acts on the whole process and does
    // not suit transfers on several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    // A proxy would carry a plain loopback request off this machine.
    if (QUrl(request.url).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca_file = deployment().extra_ca_file.toLocal8Bit();
    if (!ca_file.isEmpty()) {
        // CURLOPT_CAINFO takes the place of curl's default bundle, so the system's certificate
        // directory is named beside it to keep the system's authorities trusted.
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.constData());
        curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout_ms));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout_ms));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl counts this limit in whole seconds, so the milliseconds are rounded up: 30000 gives 30
    // and 1500 gives 2. Without rounding, a value under 1000 would become 0, which turns the stall
    // check off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((request.stall_timeout_ms + 999) / 1000));

    std::unique_ptr<curl_slist, CurlListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const QByteArray line = name + ": " + value;
        // curl_slist_append() returns the head of the list, which stays the same once the list has
        // an entry. release() gives up ownership first; otherwise reset() would free the list that
        // it is about to hold.
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    }
    // An empty Expect avoids a one-second wait for "100 Continue" on larger bodies.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    // A GET without a body skips this. Other methods set a body even when it is empty, so a POST
    // then goes out with length 0; CURLOPT_CUSTOMREQUEST still supplies the method's name.
    if (!request.body.isEmpty() || request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        // The explicit size lets a body contain zero bytes; curl would otherwise measure it as a C
        // string. curl does not copy the body, so the request must stay unchanged until the
        // transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    const QByteArray user = request.basic_user.toUtf8();
    const QByteArray password = request.basic_password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_to_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    char details[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, details);

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        // One code covers all three limits: connecting, stalling and the total time.
        response.timed_out = result == CURLE_OPERATION_TIMEDOUT;
        response.certificate_refused = is_certificate_failure(result);
        response.transport_error = transport_error_of(result, details);
        // Pieces received before the failure are dropped, so a caller never sees half a body. The
        // status stays 0 and answered stays false.
        response.body.clear();
        return response;
    }
    // Any HTTP status counts as answered, 404 and 500 included, so callers must check it
    // themselves. Redirects are not followed: a 302 is returned as it is.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.answered = true;
    return response;
}

}  // namespace corvantis
