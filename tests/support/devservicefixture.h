#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace corvantis::test {

struct DevServiceAccount {
    QString username;
    QString password;
    qint64 quota_bytes = 0;
};

// A fault of the service's fault injection, for API requests whose path matches `path_pattern`
// (a regular expression over the whole path, such as "/api/v1/backups/\\d+").
struct DevServiceFault {
    QByteArray method;  // empty for any method
    QString path_pattern;
    int status = 0;  // 0 keeps the real status
    int delay_ms = 0;
    QString body;  // "", "malformed" (not JSON) or "truncated" (the real answer cut in half)
    int count = 0;  // the next N matching requests only; 0 until cleared
    int after = 0;  // lets the first N matching requests through untouched
};

// The project's local service (tools/devservice) as a real peer for a test: started on a free
// loopback port over TLS, with a private temporary state folder and its own built-in token, and
// stopped (SIGTERM, then a wait) when the object ends.
class DevService {
public:
    // "alice" and "Bob.Builder" (capitals in the user name), 10 GiB each; the passwords are the
    // lower-cased user name followed by "-password".
    static QList<DevServiceAccount> default_accounts();

    // Which certificate the service presents: one of the authority the client is told to trust, or
    // one of a stranger authority, to show that an unverifiable peer is refused.
    enum class Certificate { Trusted, Stranger };

    explicit DevService(QList<DevServiceAccount> accounts = default_accounts(), int maintenance_seconds = 60,
                        Certificate certificate = Certificate::Trusted);
    ~DevService();
    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    // Starts the service and waits until it serves. Started again after stop(), it keeps its
    // state (accounts, records, repositories) and its port.
    bool start();
    void stop();
    bool is_running() const;
    // Why start() failed, with the end of the service's output.
    QString error() const { return error_; }

    QString base_url() const;  // "https://localhost:<port>"
    // The authority that issued the service's certificate.
    QString ca_file() const;
    QString auth_token() const { return auth_token_; }
    QString state_dir() const;
    QString storage_dir() const;
    const QList<DevServiceAccount>& accounts() const { return accounts_; }

    // Points the client at this service: CORVANTIS_BASE_AUTH_URL, CORVANTIS_BASE_AUTH_TOKEN,
    // CORVANTIS_CA_FILE, CORVANTIS_IS_DEV=false, then reload_deployment().
    void apply_to_environment() const;

    // Admin routes; each returns whether the service accepted the change.
    bool fault(const DevServiceFault& fault);
    bool clear_faults();
    bool drop_computer(qint64 id);
    bool set_quota(const QString& username, qint64 quota_bytes);
    // A flag set here stays until it is cleared here.
    bool set_maintenance(qint64 id, bool on);
    // The record as the service stores it, or nothing when it does not exist.
    std::optional<QJsonObject> raw_record(qint64 id);

private:
    struct AdminAnswer {
        long status = 0;
        QByteArray body;
    };
    AdminAnswer admin_request(const QByteArray& method, const QString& path, const QJsonObject& body = {});
    bool write_seed_file() const;
    // The service's certificate (".pem") or key (".key").
    QString tls_file(const QString& extension) const;
    QString output_tail() const;

    QList<DevServiceAccount> accounts_;
    int maintenance_seconds_;
    Certificate certificate_;
    QTemporaryDir dir_;
    QString auth_token_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

}  // namespace corvantis::test
