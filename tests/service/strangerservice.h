#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace corvantis::test {

// The local service presenting a certificate of an authority that the client does not trust
// (the stranger CA of the test TLS material), with one account. It shows that the client refuses
// a peer it cannot verify, and that it is the trust alone that decides.
class StrangerService {
public:
    StrangerService(QString username, QString password, QString auth_token);
    ~StrangerService();
    StrangerService(const StrangerService&) = delete;
    StrangerService& operator=(const StrangerService&) = delete;

    bool start();
    QString error() const { return error_; }
    QString base_url() const;
    static QString stranger_ca_file();

private:
    QString username_;
    QString password_;
    QString auth_token_;
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

}  // namespace corvantis::test
