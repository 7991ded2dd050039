#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace corvantis::test {

// An object gateway of a suite's own, for faults that stop and start it: one more gateway of the
// cluster that CORVANTIS_TEST_CEPH describes, on free loopback ports of its own, serving the same
// users and buckets. Suites running beside it keep the shared gateway. Its settings file names it in
// place of the shared one, so a service started with CORVANTIS_TEST_CEPH pointing there hands its
// address out. Test thread only; failures are told by the results and error().
class PrivateGateway {
public:
    PrivateGateway();
    ~PrivateGateway();
    PrivateGateway(const PrivateGateway&) = delete;
    PrivateGateway& operator=(const PrivateGateway&) = delete;

    // Starts it, or starts it again on the same ports, and waits until it answers.
    bool start();
    // Ends it at once (SIGKILL), as a gateway that crashed or lost its machine.
    void kill();
    bool is_running() const;
    QString error() const { return error_; }

    // The settings file (as scripts/ceph-cluster writes one) that names this gateway.
    QString settings_file() const;
    QString https_url() const;

private:
    bool write_settings() const;

    QMap<QString, QString> cluster_;
    QTemporaryDir dir_;
    QProcess process_;
    int http_port_ = 0;
    int https_port_ = 0;
    QString error_;
};

}  // namespace corvantis::test
