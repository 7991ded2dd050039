/*
 * Resolves the deployment settings and derives the program's URLs and the authentication token
 * from them. The first call to deployment() reads the ini file and the environment and keeps the
 * result, so later changes to either stay unseen until reload_deployment() runs. The accessors
 * further down all go through deployment() and build their text anew on each call.
 */
#include "core/deployment.h"

#include "core/inidocument.h"
#include "core/paths.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <optional>

namespace corvantis {
namespace {

// Guards `cached`, which is filled on first use and may be asked for from several threads.
QMutex settings_mutex;
std::optional<DeploymentSettings> cached;

DeploymentSettings read_settings()
{
    const QSettings file(get_asset(QStringLiteral("deployment.ini")), QSettings::IniFormat);
    const auto value = [&file](const char* key, const char* variable) {
        const QString overridden = qEnvironmentVariable(variable);
        // A variable set to the empty text counts as unset, so the environment can replace a value
        // of the ini file but cannot blank it.
        if (!overridden.isEmpty())
            return overridden;
        return file.value(QStringLiteral("deployment/") + QLatin1String(key)).toString();
    };
    DeploymentSettings settings;
    settings.base_url = value("base_url", "CORVANTIS_BASE_URL");
    settings.base_auth_url = value("base_auth_url", "CORVANTIS_BASE_AUTH_URL");
    settings.base_auth_url_dev = value("base_auth_url_dev", "CORVANTIS_BASE_AUTH_URL_DEV");
    settings.base_auth_token = value("base_auth_token", "CORVANTIS_BASE_AUTH_TOKEN");
    settings.base_auth_token_dev = value("base_auth_token_dev", "CORVANTIS_BASE_AUTH_TOKEN_DEV");
    settings.report_address = value("report_address", "CORVANTIS_REPORT_ADDRESS");
    // A missing or unrecognised word, such as "2", means false.
    settings.is_dev = boolean_word(value("is_dev", "CORVANTIS_IS_DEV")).value_or(false);
    const QString ca_file = value("extra_ca_file", "CORVANTIS_CA_FILE");
    // An empty value stays empty, meaning that no extra file is set; passing it to get_asset()
    // would turn it into a path.
    settings.extra_ca_file = ca_file.isEmpty() || QDir::isAbsolutePath(ca_file) ? ca_file : get_asset(ca_file);
    return settings;
}

}  // namespace

DeploymentSettings deployment()
{
    QMutexLocker lock(&settings_mutex);
    if (!cached)
        cached = read_settings();
    // The copy is made while the lock is still held, so a reload cannot change it halfway or
    // afterwards.
    return *cached;
}

void reload_deployment()
{
    QMutexLocker lock(&settings_mutex);
    cached = read_settings();
}

bool IS_DEV()
{
    return deployment().is_dev;
}
QString BASE_URL()
{
    return deployment().base_url;
}
QString BASE_AUTH_URL()
{
    return IS_DEV() ? deployment().base_auth_url_dev : deployment().base_auth_url;
}
QString BASE_AUTH_TOKEN()
{
    return IS_DEV() ? deployment().base_auth_token_dev : deployment().base_auth_token;
}
QString BASE_API_URL()
{
    return BASE_AUTH_URL() + QStringLiteral("/api/v1");
}
QString PRIVACY_URL()
{
    return BASE_URL() + QStringLiteral("/security-reliable-protection.php");
}
QString SUPPORT_URL()
{
    return BASE_URL() + QStringLiteral("/support");
}
QString TERMS_URL()
{
    return BASE_URL() + QStringLiteral("/legal/index_cv.html#terms");
}
QString GUIDE_URL()
{
    return BASE_URL() + QStringLiteral("/support/how-to-grant-full-disk-access-on-mac");
}
QString LOGIN_URL()
{
    return BASE_URL() + QStringLiteral("/login.php");
}
QString STORAGE_LOGIN_URL()
{
    return BASE_AUTH_URL() + QStringLiteral("/login");
}

}  // namespace corvantis
