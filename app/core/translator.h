#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace corvantis {

using Placeholder = std::pair<QString, QVariant>;

// The English text is the key and the domain names the window it belongs to. Catalogues
// (<Domain>.<language>.json in the translations folder) are read when first needed; a text
// missing in the current language comes from English, and a text missing there too comes back
// as "Domain.text". "%{name}" placeholders are filled in the catalogue's value only.
QString translate(const QString& domain, const QString& text, std::initializer_list<Placeholder> placeholders = {});

// The locale of the language chosen in the configuration, for dates and times shown beside
// translated texts.
QLocale chosen_locale();

// Takes the language from the configuration and sets English as the fallback.
void init_translator();
// Switches to the language now configured; later lookups on every thread use it.
void update_locale();

// The languages the program speaks, by the code the configuration stores, in the order the
// windows offer them.
const QStringList& program_languages();
// A language's own name for itself ("Deutsch" for "de"), as a person looks for it in a list; the
// code itself for a language the program does not speak.
QString language_name(const QString& code);

// The "%" substitution of catalogue values, exposed for its own tests.
QString fill_placeholders(const QString& value, std::initializer_list<Placeholder> placeholders);

}  // namespace corvantis
