/*
 * Decides what the welcome dialog says and which computers a choice offers, without touching a
 * window. The answer of returning_user, which depends on a saved configuration for that user, is
 * meant to select the set of texts in welcome_texts, while other_computers reduces the service's
 * records to names and ids.
 */
#include "account/welcomechoices.h"

#include "core/config.h"
#include "core/translator.h"

namespace corvantis {

bool returning_user(const QString& username)
{
    return is_user_config_path_exists(username);
}

WelcomeTexts welcome_texts(bool returning)
{
    WelcomeTexts texts;
    texts.returning = returning;
    if (texts.returning) {
        texts.heading = translate(QStringLiteral("WelcomeDialog"), QStringLiteral("Welcome back!"));
        texts.description
            = translate(QStringLiteral("WelcomeDialog"),
                        QStringLiteral("It seems you have previous backups running under this account username."));
        texts.terms
            = translate(QStringLiteral("WelcomeDialog"),
                        QStringLiteral("Please hit start backing up to continue your backups on this account."));
    } else {
        texts.heading = translate(QStringLiteral("WelcomeDialog"), QStringLiteral("Welcome!"));
        texts.description
            = translate(QStringLiteral("WelcomeDialog"),
                        QStringLiteral("Corvantis will securely backup this entire computer to the cloud."));
        // The link target is only a placeholder; the dialog opens the terms page itself when the
        // link is activated.
        texts.terms = translate(
            QStringLiteral("WelcomeDialog"),
            QStringLiteral(
                "By clicking &quot;Start Backing Up&quot;, you agree to our <a href=\"#\"><span style=\" text-decoration: underline; color:#ffffff;\">terms of service</span></a>"));
    }
    return texts;
}

QList<ComputerChoice> other_computers(const QList<ComputerRecord>& records, std::optional<qint64> this_computer_id)
{
    QList<ComputerChoice> choices;
    for (const ComputerRecord& record : records) {
        // An empty id differs from every record's id, so nothing is left out then. With records 4,
        // 7 and 9 and this computer being 7, the choices are 4 and 9.
        if (record.id != this_computer_id)
            choices.append({record.name, record.id});
    }
    return choices;
}

}  // namespace corvantis
