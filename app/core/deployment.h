#pragma once

#include <QString>

namespace corvantis {

// Where this build talks to. Read from deployment.ini in the assets folder, each value
// overridable by its CORVANTIS_* environment variable; nothing of a real deployment is
// compiled in. None of these values is ever logged.
struct DeploymentSettings {
    QString base_url;  // CORVANTIS_BASE_URL
    QString base_auth_url;  // CORVANTIS_BASE_AUTH_URL
    QString base_auth_url_dev;  // CORVANTIS_BASE_AUTH_URL_DEV
    QString base_auth_token;  // CORVANTIS_BASE_AUTH_TOKEN
    QString base_auth_token_dev;  // CORVANTIS_BASE_AUTH_TOKEN_DEV
    QString report_address;  // CORVANTIS_REPORT_ADDRESS
    bool is_dev = false;  // CORVANTIS_IS_DEV
    QString extra_ca_file;  // CORVANTIS_CA_FILE; relative paths are taken from the assets folder
};

DeploymentSettings deployment();
// Reads the settings again; for tests that change the environment between cases.
void reload_deployment();

bool IS_DEV();
QString BASE_URL();
QString BASE_AUTH_URL();
QString BASE_AUTH_TOKEN();
QString BASE_API_URL();
QString PRIVACY_URL();
QString SUPPORT_URL();
QString TERMS_URL();
QString GUIDE_URL();
QString LOGIN_URL();
QString STORAGE_LOGIN_URL();

}  // namespace corvantis
