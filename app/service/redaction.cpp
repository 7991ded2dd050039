#include "service/redaction.h"

#include "core/secrets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace corvantis {
namespace {

// "name": value pairs in text that is no whole JSON: a quoted value (also one cut off by the end
// of the text) or a bare one up to the next delimiter.
const QRegularExpression& named_value_pattern()
{
    static const QRegularExpression pattern(
        QString::fromLatin1(R"re(("%1"\s*:\s*)(?:"(?:[^"\\]|\\.?)*"?|[^,}\]\s]*))re").arg(secret_name_pattern()),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QString as_json_string_content(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // ["..."] without the brackets and quotes
    return QString::fromUtf8(array.mid(2, array.size() - 4));
}

QString mask_known_secrets(const QString& text, const QStringList& known_secrets)
{
    QStringList as_written_and_as_json;
    for (const QString& secret : known_secrets)
        as_written_and_as_json << secret << as_json_string_content(secret);
    return mask_secrets(text, as_written_and_as_json);
}

}  // namespace

QJsonValue redact_json(const QJsonValue& value)
{
    if (value.isObject())
        return redact_json(value.toObject());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(redact_json(element));
        return array;
    }
    return value;
}

QJsonObject redact_json(const QJsonObject& object)
{
    QJsonObject redacted;
    for (auto member = object.begin(); member != object.end(); ++member) {
        // A secret is a single value; a list or object under a secret's name is the service's
        // explanation of it (a validation message), searched like any other.
        const bool masked = is_secret_name(member.key()) && !member.value().isArray() && !member.value().isObject();
        redacted.insert(member.key(), masked ? QJsonValue(SECRET_MASK) : redact_json(member.value()));
    }
    return redacted;
}

QString redact_text(const QByteArray& text, const QStringList& known_secrets)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    QString redacted;
    if (error.error == QJsonParseError::NoError && document.isObject())
        redacted = QString::fromUtf8(QJsonDocument(redact_json(document.object())).toJson(QJsonDocument::Compact));
    else if (error.error == QJsonParseError::NoError && document.isArray())
        redacted = QString::fromUtf8(
            QJsonDocument(redact_json(QJsonValue(document.array())).toArray()).toJson(QJsonDocument::Compact));
    else
        redacted = QString::fromUtf8(text).replace(named_value_pattern(),
                                                   QStringLiteral("\\1\"") + SECRET_MASK + QLatin1Char('"'));
    return mask_known_secrets(redacted, known_secrets);
}

QString redact_headers(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QStringList lines;
    for (const auto& [name, value] : headers) {
        QString shown = QString::fromUtf8(value);
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0) {
            const qsizetype blank = shown.indexOf(QLatin1Char(' '));
            shown = (blank > 0 ? shown.left(blank + 1) : QString()) + SECRET_MASK;
        }
        lines.append(QString::fromUtf8(name) + QStringLiteral(": ") + shown);
    }
    return lines.join(QStringLiteral(", "));
}

}  // namespace corvantis
