/*
 * Recognises names that hold credentials and masks credential values in text. The name test and
 * the search pattern share one word list, so a word added there reaches both.
 */
#include "core/secrets.h"

#include <QRegularExpression>

namespace corvantis {
namespace {

const QStringList& secret_name_parts()
{
    // Entries must be lower case with "_" between words, the form is_secret_name() brings a name
    // to before comparing.
    static const QStringList parts = {
        QStringLiteral("password"),   QStringLiteral("passwd"),      QStringLiteral("secret"),
        QStringLiteral("token"),      QStringLiteral("auth"),        QStringLiteral("api_key"),
        QStringLiteral("apikey"),     QStringLiteral("access_key"),  QStringLiteral("s3_key"),
        QStringLiteral("credential"), QStringLiteral("private_key"), QStringLiteral("cookie"),
    };
    return parts;
}

}  // namespace

bool is_secret_name(const QString& name)
{
    const QString normalized = name.toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    for (const QString& part : secret_name_parts()) {
        if (normalized.contains(part))
            return true;
    }
    return false;
}

QString secret_name_pattern()
{
    QStringList alternatives;
    // escape() leaves "_" alone, so "api_key" becomes "api[_-]key" and also finds "api-key".
    for (QString part : secret_name_parts())
        alternatives.append(QRegularExpression::escape(part).replace(QLatin1Char('_'), QStringLiteral("[_-]")));
    return QStringLiteral("[\\w-]*(?:%1)[\\w-]*").arg(alternatives.join(QLatin1Char('|')));
}

QString mask_secrets(QString text, const QStringList& secrets)
{
    for (const QString& secret : secrets) {
        // Replacing an empty string would insert the mask between all the characters.
        if (!secret.isEmpty())
            text.replace(secret, SECRET_MASK);
    }
    return text;
}

}  // namespace corvantis
