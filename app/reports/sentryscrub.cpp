#include "reports/sentryscrub.h"

#include "core/secrets.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace corvantis {
namespace {

struct TextRule {
    QRegularExpression pattern;
    QString replacement;
};

const QList<TextRule>& text_rules()
{
    static const QList<TextRule> rules = {
        // scheme://user:pass@host: the whole user part goes, the address stays readable.
        {QRegularExpression(QStringLiteral(R"(([a-zA-Z][a-zA-Z0-9+.-]*://)[^/\s@:]+:[^/\s]*@)")),
         QStringLiteral("\\1") + SECRET_MASK + QLatin1Char('@')},
        // A whole Authorization value, whatever its scheme, so that "Basic <credentials>" cannot
        // survive as the word after a filtered scheme name.
        {QRegularExpression(
             QStringLiteral(
                 R"(\b((?:proxy-)?authorization["']?\s*[:=]\s*["']?)(?:(?:bearer|basic|digest|token)\s+)?[^\s"',;]+)"),
             QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1") + SECRET_MASK},
        {QRegularExpression(QStringLiteral(R"(\b(bearer\s+)[A-Za-z0-9\-._~+/|=]+)"),
                            QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1") + SECRET_MASK},
        // key=value, key: value and "key": "value" for any key that names a credential.
        {QRegularExpression(
             QStringLiteral(R"(\b(%1["']?\s*[:=]\s*)(?:"[^"]*"|'[^']*'|[^\s,;&"'}\]]+))").arg(secret_name_pattern()),
             QRegularExpression::CaseInsensitiveOption),
         QStringLiteral("\\1") + SECRET_MASK},
    };
    return rules;
}

QJsonValue scrub_value(const QJsonValue& value);

QJsonArray scrub_array(const QJsonArray& array)
{
    QJsonArray scrubbed;
    for (const QJsonValue& element : array)
        scrubbed.append(scrub_value(element));
    return scrubbed;
}

QJsonValue scrub_value(const QJsonValue& value)
{
    if (value.isObject())
        return scrub_event(value.toObject());
    if (value.isArray())
        return scrub_array(value.toArray());
    if (value.isString())
        return scrub_text(value.toString());
    return value;
}

}  // namespace

QString scrub_text(const QString& text)
{
    QString scrubbed = text;
    for (const TextRule& rule : text_rules())
        scrubbed.replace(rule.pattern, rule.replacement);
    return scrubbed;
}

QJsonObject scrub_event(const QJsonObject& event)
{
    QJsonObject scrubbed;
    for (auto it = event.begin(); it != event.end(); ++it)
        scrubbed.insert(it.key(), is_secret_name(it.key()) ? QJsonValue(SECRET_MASK) : scrub_value(it.value()));
    return scrubbed;
}

}  // namespace corvantis
