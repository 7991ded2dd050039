#include "reports/sentrydsn.h"

#include <QRegularExpression>
#include <QUrl>

namespace corvantis {

std::optional<SentryDsn> parse_sentry_dsn(const QString& address)
{
    static const QRegularExpression public_key_form(QStringLiteral("^[0-9a-fA-F]{32}$"));
    static const QRegularExpression project_path_form(QStringLiteral("^/([0-9]+)$"));

    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.host().isEmpty() || !url.password().isEmpty() || !url.query().isEmpty() || !url.fragment().isEmpty())
        return std::nullopt;
    const QString public_key = url.userName();
    if (!public_key_form.match(public_key).hasMatch())
        return std::nullopt;
    const QRegularExpressionMatch project = project_path_form.match(url.path());
    if (!project.hasMatch())
        return std::nullopt;

    QUrl store(url);
    store.setUserInfo(QString());
    store.setPath(QStringLiteral("/api/") + project.captured(1) + QStringLiteral("/store/"));
    return SentryDsn{public_key, store.toString(QUrl::FullyEncoded)};
}

}  // namespace corvantis
