#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace corvantis {

// The value with every secret member (core/secrets.h) masked, at any depth of objects and arrays.
QJsonValue redact_json(const QJsonValue& value);
QJsonObject redact_json(const QJsonObject& object);

// An answer or body as text for the log. JSON has its secret members masked wherever they are;
// text that is no JSON, or JSON cut off, has every "secret name": value pair masked that can be
// found in it. Every occurrence of a known secret (the passwords and the token of the call) is
// masked as well, as written and as JSON writes it, so an answer that echoes one gives it away
// under no name.
QString redact_text(const QByteArray& text, const QStringList& known_secrets = {});

// Request headers as one line, with the credentials of Authorization masked.
QString redact_headers(const QList<QPair<QByteArray, QByteArray>>& headers);

}  // namespace corvantis
