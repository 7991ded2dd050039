#pragma once

#include "repositorystore.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvantis::devservice {

// Repositories as buckets of a Ceph object gateway (S3). Every account is a gateway user with its
// own key pair, inside a tenant of this service, so that several services can share one cluster
// without meeting each other's users or buckets; a computer's bucket is "<user id>-<computer id>",
// the name the client derives from its record. The gateway is managed with radosgw-admin on the
// cluster's configuration file; a copy for an inheritance goes through the gateway with rclone.
class CephBuckets final : public RepositoryStore {
public:
    struct Settings {
        QString conf_file;  // the cluster's ceph.conf
        QString gateway_url;  // handed to clients, e.g. "https://127.0.0.1:7480"
        QString tenant;
        QString ca_file;  // the authority of the gateway's certificate, for the service's own copies
        QString rclone = QStringLiteral("rclone");
    };
    explicit CephBuckets(Settings settings);

    // A tenant name the gateway accepts: letters, digits and "_", at most 32.
    static bool is_valid_tenant(const QString& tenant);

    bool prepare(const AccountStore& accounts) override;
    QJsonObject storage_entry(const Account& account) const override;
    bool exists(const Account& account, const ComputerRecord& record) const override;
    qint64 bytes_used(const Account& account) const override;
    bool replace_with_copy(const Account& account, const ComputerRecord& from, const ComputerRecord& to) const override;
    bool remove(const Account& account, const ComputerRecord& record) const override;

private:
    struct ToolRun {
        int exit_code = -1;
        QByteArray output;
    };
    ToolRun run_admin(const QStringList& arguments) const;
    ToolRun run_tool(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment) const;
    QString user_of(const Account& account) const;
    QString bucket_path(const ComputerRecord& record) const;

    Settings settings_;
};

// The bucket that holds a computer's repository.
QString bucket_of(const ComputerRecord& record);

}  // namespace corvantis::devservice
