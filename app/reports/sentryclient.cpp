#include "reports/sentryclient.h"

#include "reports/sentrydsn.h"

#include <QJsonDocument>

namespace corvantis {
namespace {

std::unique_ptr<SentryTransport> transport_for(const QString& dsn)
{
    const std::optional<SentryDsn> parsed = parse_sentry_dsn(dsn);
    if (!parsed)
        return nullptr;
    return std::make_unique<SentryTransport>(parsed->store_url, parsed->public_key);
}

}  // namespace

SentryClient::SentryClient(SentryOptions options)
    : options_(std::move(options))
    , transport_(transport_for(options_.dsn))
{
}

void SentryClient::set_user(const QVariantMap& user_info)
{
    std::lock_guard lock(scope_mutex_);
    scope_.user = user_info;
}

void SentryClient::set_tag(const QString& tag, const QString& value)
{
    std::lock_guard lock(scope_mutex_);
    scope_.tags.insert(tag, value);
}

void SentryClient::set_context(const QString& key, const QVariantMap& value)
{
    std::lock_guard lock(scope_mutex_);
    scope_.contexts.insert(key, value);
}

void SentryClient::capture_message(const QString& message, const QString& level)
{
    if (enabled())
        send(message_event(options_, scope(), message, level));
}

void SentryClient::capture_exception(const QString& type_name, const QString& message)
{
    if (enabled())
        send(exception_event(options_, scope(), type_name, message));
}

void SentryClient::flush(int timeout_ms)
{
    if (enabled())
        transport_->flush(timeout_ms);
}

void SentryClient::stop()
{
    if (enabled())
        transport_->stop();
}

SentryScope SentryClient::scope() const
{
    std::lock_guard lock(scope_mutex_);
    return scope_;
}

void SentryClient::send(const QJsonObject& event)
{
    transport_->enqueue(QJsonDocument(event).toJson(QJsonDocument::Compact));
}

}  // namespace corvantis
