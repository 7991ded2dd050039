#pragma once

#include <QString>

#include <httplib.h>

#include <optional>

namespace corvantis::devservice {

struct BasicCredentials {
    QString username;
    QString password;
};

// The token of "Authorization: Bearer <token>"; empty when there is none.
QString bearer_token(const httplib::Request& request);
std::optional<BasicCredentials> basic_credentials(const httplib::Request& request);
bool is_loopback_peer(const httplib::Request& request);

}  // namespace corvantis::devservice
