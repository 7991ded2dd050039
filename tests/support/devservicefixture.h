#pragma once

#include "service/computerrecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace corvantis::test {

struct DevServiceAccount {
    QString username;
    QString password;
    qint64 quota_bytes = 0;
};

// The NAME=value lines of a gateway's settings file, as scripts/ceph-cluster writes it: CEPH_CONF,
// CEPH_GATEWAY_HTTP, CEPH_GATEWAY_HTTPS. Empty when it cannot be read.
QMap<QString, QString> read_gateway_settings(const QString& path);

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
// stopped (SIGTERM, then a wait) when the object ends. Its repositories live on its restic REST
// server, or, when the suite runs against object storage, in buckets of the Ceph gateway that
// CORVANTIS_TEST_CEPH names (the gateway.env of scripts/ceph-cluster), in a tenant of its own.
class DevService {
public:
    enum class Storage { Rest, Ceph };
    // The storage this run of the suite is for.
    static Storage storage_under_test();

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
    // The REST storage server's folder: one folder per account holding a folder per repository.
    QString storage_dir() const;
    Storage storage() const { return storage_; }
    // The names of the objects of a computer's repository ("config", "keys/<id>", "locks/<id>", …)
    // on whichever storage holds it; empty when it has none.
    QStringList repository_objects(const QJsonObject& record) const;
    QStringList repository_objects(const ComputerRecord& record) const { return repository_objects(record.json); }
    // The repository's locks alone.
    QStringList repository_locks(const ComputerRecord& record) const;

    // The object gateway's side of an account (Ceph only); each returns whether the gateway agreed.
    // Gives the account's access key another secret.
    bool set_gateway_secret(const QString& username, const QString& access_key, const QString& secret);
    // Removes the access key from the account's gateway user; set_gateway_secret makes it again.
    bool remove_gateway_key(const QString& username, const QString& access_key);
    // Suspends or enables the account's gateway user: a suspended one is denied every request.
    bool suspend_gateway_user(const QString& username, bool suspended);
    // Removes the computer's bucket with everything in it.
    bool remove_bucket(const ComputerRecord& record);
    const QList<DevServiceAccount>& accounts() const { return accounts_; }

    // Points the client at this service: CORVANTIS_BASE_AUTH_URL, CORVANTIS_BASE_AUTH_TOKEN,
    // CORVANTIS_CA_FILE, CORVANTIS_IS_DEV=false, then reload_deployment().
    void apply_to_environment() const;

    // Admin routes; each returns whether the service accepted the change.
    bool fault(const DevServiceFault& fault);
    bool clear_faults();
    bool drop_computer(qint64 id);
    bool set_quota(const QString& username, qint64 quota_bytes);
    // Hands out `url` as every record's storage address; an empty one hands out the storage's own.
    bool set_storage_url(const QString& url);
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
    bool run_gateway_admin(const QStringList& arguments, QByteArray* output = nullptr) const;
    QString gateway_user(const QString& username) const;
    QString bucket_path(const QJsonObject& record) const;

    QList<DevServiceAccount> accounts_;
    Storage storage_;
    // What scripts/ceph-cluster wrote for the cluster (CEPH_CONF, CEPH_GATEWAY_HTTPS); empty on REST.
    QMap<QString, QString> gateway_;
    QString tenant_;
    int maintenance_seconds_;
    Certificate certificate_;
    QTemporaryDir dir_;
    QString auth_token_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

}  // namespace corvantis::test
