#pragma once

#include "reports/sentryoptions.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace corvantis {

// What every later report carries besides its own message or exception.
struct SentryScope {
    QVariantMap user;
    QVariantMap tags;
    QVariantMap contexts;
};

// Store-protocol events, secrets already filtered out. The level is one of the service's: "fatal",
// "error", "warning", "info" or "debug"; "warn" and "critical" are taken as their usual
// equivalents, anything else counts as "info".
QJsonObject message_event(const SentryOptions& options, const SentryScope& scope, const QString& message,
                          const QString& level);
QJsonObject exception_event(const SentryOptions& options, const SentryScope& scope, const QString& type_name,
                            const QString& message);

}  // namespace corvantis
