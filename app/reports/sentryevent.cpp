#include "reports/sentryevent.h"

#include "reports/sentryscrub.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUuid>

namespace corvantis {
namespace {

QString sentry_level(const QString& level)
{
    static const QStringList known = {QStringLiteral("fatal"), QStringLiteral("error"), QStringLiteral("warning"),
                                      QStringLiteral("info"), QStringLiteral("debug")};
    const QString lowered = level.trimmed().toLower();
    if (known.contains(lowered))
        return lowered;
    if (lowered == QLatin1String("warn"))
        return QStringLiteral("warning");
    if (lowered == QLatin1String("critical"))
        return QStringLiteral("fatal");
    return QStringLiteral("info");
}

QJsonObject base_event(const SentryOptions& options, const SentryScope& scope, const QString& level)
{
    QJsonObject event{
        {QStringLiteral("event_id"), QUuid::createUuid().toString(QUuid::Id128)},
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), sentry_level(level)},
        {QStringLiteral("release"), options.release},
        {QStringLiteral("environment"), options.environment},
    };
    if (options.send_default_pii && !scope.user.isEmpty())
        event.insert(QStringLiteral("user"), QJsonObject::fromVariantMap(scope.user));
    if (!scope.tags.isEmpty())
        event.insert(QStringLiteral("tags"), QJsonObject::fromVariantMap(scope.tags));
    if (!scope.contexts.isEmpty())
        event.insert(QStringLiteral("contexts"), QJsonObject::fromVariantMap(scope.contexts));
    return event;
}

}  // namespace

QJsonObject message_event(const SentryOptions& options, const SentryScope& scope, const QString& message,
                          const QString& level)
{
    QJsonObject event = base_event(options, scope, level);
    event.insert(QStringLiteral("message"), QJsonObject{{QStringLiteral("formatted"), message}});
    return scrub_event(event);
}

QJsonObject exception_event(const SentryOptions& options, const SentryScope& scope, const QString& type_name,
                            const QString& message)
{
    QJsonObject event = base_event(options, scope, QStringLiteral("error"));
    const QJsonObject exception{{QStringLiteral("type"), type_name}, {QStringLiteral("value"), message}};
    event.insert(QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), QJsonArray{exception}}});
    return scrub_event(event);
}

}  // namespace corvantis
