#pragma once

#include "devservicefixture.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Raw calls to the local service through the client's HTTP layer, for checking the service's
// side of each call exactly.
namespace corvantis::test {

struct ServiceAnswer {
    long status = 0;
    QByteArray body;
    QJsonObject json() const;
};

struct Credentials {
    QString username;
    QString password;
};

ServiceAnswer call_with_bearer(const DevService& service, const QByteArray& method, const QString& path,
                               const QString& token, const QJsonObject& body = {});
ServiceAnswer call_with_basic(const DevService& service, const QByteArray& method, const QString& path,
                              const Credentials& credentials, const QJsonObject& body = {});

// The access token of a successful login, or an empty text.
QString login(const DevService& service, const QString& username, const QString& password);
// A computer record made through the create call with the account's own storage credentials.
QJsonObject create_computer(const DevService& service, const QString& token, const DevServiceAccount& account,
                            const QString& name);

}  // namespace corvantis::test
