#pragma once

#include <QLocale>
#include <QString>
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

// The "%" substitution of catalogue values, exposed for its own tests.
QString fill_placeholders(const QString& value, std::initializer_list<Placeholder> placeholders);

}  // namespace corvantis
