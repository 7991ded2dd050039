#pragma once

#include "devservicefixture.h"
#include "temphome.h"

#include <QString>

#include <memory>

namespace corvantis::test {

// A fresh local service and a private home folder in which an account has just signed in: the
// core is set up and the access token stored, nothing else, as after the first sign-in.
class SignedInHome {
public:
    // `username` is one of the service's `accounts`.
    explicit SignedInHome(const QString& username = QStringLiteral("alice"),
                          QList<DevServiceAccount> accounts = DevService::default_accounts());
    // Whether the set-up worked; why not otherwise.
    bool ready() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    DevService& service() { return *service_; }
    QString path() const { return home_.path(); }
    // Signs in (again) with the account's password and stores the new access token.
    bool sign_in(const QString& username);

private:
    std::unique_ptr<DevService> service_;
    TempHome home_;
    QString error_;
};

}  // namespace corvantis::test
