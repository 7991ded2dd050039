#pragma once

#include "reports/sentryevent.h"
#include "reports/sentryoptions.h"
#include "reports/sentrytransport.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace corvantis {

// One started reporting client: the scope that later reports carry and the queue that posts
// them. Every call is safe from any thread; with an empty or malformed address it keeps the scope
// and sends nothing.
class SentryClient {
public:
    explicit SentryClient(SentryOptions options);

    bool enabled() const { return transport_ != nullptr; }

    void set_user(const QVariantMap& user_info);
    void set_tag(const QString& tag, const QString& value);
    void set_context(const QString& key, const QVariantMap& value);

    void capture_message(const QString& message, const QString& level);
    void capture_exception(const QString& type_name, const QString& message);

    void flush(int timeout_ms);
    void stop();

private:
    SentryScope scope() const;
    void send(const QJsonObject& event);

    const SentryOptions options_;
    mutable std::mutex scope_mutex_;
    SentryScope scope_;
    const std::unique_ptr<SentryTransport> transport_;
};

}  // namespace corvantis
