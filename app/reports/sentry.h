#pragma once

#include <QString>
#include <QVariantMap>

#include <exception>

namespace corvantis::sentry {

// Error reports in the Sentry store format, sent to the deployment's reporting address from a
// background queue of bounded size. A report never blocks or fails its caller, also when the
// endpoint is down, and carries no password, token or storage key.
void init();
void set_user(const QVariantMap& user_info);
void capture_exception(const std::exception& exception);
// For failures that travel as results: the type name and message as an exception report would show them.
void capture_exception(const QString& type_name, const QString& message);
void capture_message(const QString& message, const QString& level = QStringLiteral("info"));
void set_tag(const QString& tag, const QString& value);
void set_context(const QString& key, const QVariantMap& value);
// Waits up to timeout_ms for queued reports to leave; used at the end of the program.
void flush(int timeout_ms);

}  // namespace corvantis::sentry
