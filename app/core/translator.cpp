/*
 * Looks up interface texts in JSON catalogues and fills in their placeholders. translate takes the
 * shared state's mutex, tries the current language and then English, and releases the mutex before
 * filling placeholders. A lookup that misses in memory reads the domain's catalogue from disk and
 * keeps its flattened entries. init_translator drops those entries, while update_locale changes
 * the language alone, so catalogues already read stay in use.
 */
#include "core/translator.h"

#include "core/config.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace corvantis {
namespace {

const QString FALLBACK_LANGUAGE = QStringLiteral("en");

// The helpers that take a TranslatorState do not lock, so their caller must hold the mutex. It is
// not recursive: locking it again in a helper would deadlock.
struct TranslatorState {
    QMutex mutex;
    QString language = FALLBACK_LANGUAGE;
    // Empty until init_translator runs; load_catalogue then asks for the path itself, so an
    // earlier lookup still works.
    QString catalogue_folder;
    QHash<QString, QHash<QString, QString>> entries;  // language -> full key -> value
};

TranslatorState& state()
{
    static TranslatorState shared;
    return shared;
}

// Flattens nested objects into dotted keys: with the prefix "Main", {"a": {"b": "x"}} is stored as
// "Main.a.b" -> "x". Values that are neither objects nor strings are skipped.
void add_entries(QHash<QString, QString>& target, const QString& prefix, const QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix + QLatin1Char('.') + it.key();
        if (it.value().isObject())
            add_entries(target, key, it.value().toObject());
        else if (it.value().isString())
            target.insert(key, it.value().toString());
    }
}

// A file that cannot be opened or does not hold a JSON object adds nothing, and the caller sees
// that as a missing key.
void load_catalogue(TranslatorState& s, const QString& domain, const QString& language)
{
    const QString folder = s.catalogue_folder.isEmpty() ? TRANSLATIONS_PATH() : s.catalogue_folder;
    QFile file(QDir(folder).filePath(domain + QLatin1Char('.') + language + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (document.isObject())
        add_entries(s.entries[language], domain, document.object());
}

std::optional<QString> lookup(TranslatorState& s, const QString& full_key, const QString& language)
{
    auto found = s.entries[language].constFind(full_key);
    if (found != s.entries[language].constEnd())
        return *found;
    // The domain ends at the first dot, so it must hold no dot itself, while the text may:
    // "Main.Save as..." reads the catalogue of "Main". Misses are not remembered, so the file is
    // read again at the next one.
    load_catalogue(s, full_key.section(QLatin1Char('.'), 0, 0), language);
    found = s.entries[language].constFind(full_key);
    if (found != s.entries[language].constEnd())
        return *found;
    return std::nullopt;
}

QString text_of(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        // The shortest form of 2.0 is "2", which gets its ".0" back below; 0.5 already has a
        // point. The tests for "n" and "i" keep "nan" and "inf" as they are.
        QString text = QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('n')) && !text.contains(QLatin1Char('i')))
            text += QStringLiteral(".0");
        return text;
    }
    default:
        return value.toString();
    }
}

bool starts_name(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || c == QLatin1Char('_');
}

bool continues_name(QChar c)
{
    return starts_name(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The pointer leads into the caller's list and is valid only as long as that list. The first of
// two equal names wins.
const QVariant* find_placeholder(std::initializer_list<Placeholder> placeholders, QStringView name)
{
    for (const auto& [key, value] : placeholders) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

}  // namespace

// One pass over the value: with count = 3 and no total given, "%{count} of %total, 100%%" becomes
// "3 of %total, 100%". Filled-in text is not scanned again, so a "%" inside it stays as it is.
QString fill_placeholders(const QString& value, std::initializer_list<Placeholder> placeholders)
{
    QString result;
    result.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        const QChar c = value[i];
        if (c != QLatin1Char('%') || i + 1 >= value.size()) {
            result += c;
            ++i;
            continue;
        }
        const QChar next = value[i + 1];
        if (next == QLatin1Char('%')) {
            result += QLatin1Char('%');
            i += 2;
            continue;
        }
        const bool braced = next == QLatin1Char('{');
        const qsizetype name_start = braced ? i + 2 : i + 1;
        qsizetype name_end = name_start;
        if (name_end < value.size() && starts_name(value[name_end])) {
            while (name_end < value.size() && continues_name(value[name_end]))
                ++name_end;
        }
        const bool closed = braced && name_end < value.size() && value[name_end] == QLatin1Char('}');
        // No name, or a brace not closed right after it, as in "%5" or "%{a-b}": the "%" is kept
        // as text and the scan goes on with the next character.
        if (name_end == name_start || (braced && !closed)) {
            result += c;
            ++i;
            continue;
        }
        const qsizetype form_end = braced ? name_end + 1 : name_end;
        const QVariant* filled
            = find_placeholder(placeholders, QStringView(value).mid(name_start, name_end - name_start));
        result += filled ? text_of(*filled) : value.mid(i, form_end - i);
        i = form_end;
    }
    return result;
}

QString translate(const QString& domain, const QString& text, std::initializer_list<Placeholder> placeholders)
{
    const QString full_key = domain + QLatin1Char('.') + text;
    TranslatorState& s = state();
    QMutexLocker lock(&s.mutex);
    std::optional<QString> value = lookup(s, full_key, s.language);
    // An empty translation still counts as found, so it does not fall back to English.
    if (!value && s.language != FALLBACK_LANGUAGE)
        value = lookup(s, full_key, FALLBACK_LANGUAGE);
    lock.unlock();
    return value ? fill_placeholders(*value, placeholders) : full_key;
}

QLocale chosen_locale()
{
    return QLocale(config().get(key::LANGUAGE));
}

void init_translator()
{
    TranslatorState& s = state();
    // Read before locking, so the mutex is not held during the call into the configuration.
    const QString language = config().get(key::LANGUAGE, FALLBACK_LANGUAGE);
    QMutexLocker lock(&s.mutex);
    s.catalogue_folder = TRANSLATIONS_PATH();
    s.entries.clear();
    s.language = language;
}

void update_locale()
{
    const QString language = config().get(key::LANGUAGE, FALLBACK_LANGUAGE);
    TranslatorState& s = state();
    QMutexLocker lock(&s.mutex);
    s.language = language;
}

// A language added here needs its entry in language_name too, or lists show its bare code.
const QStringList& program_languages()
{
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"),
                                       QStringLiteral("fr"), QStringLiteral("hu"), QStringLiteral("it"),
                                       QStringLiteral("pl"), QStringLiteral("ru")};
    return languages;
}

QString language_name(const QString& code)
{
    // Each name in its own language, so not translated: a person who cannot read the language
    // shown now still finds their own.
    static const QHash<QString, QString> names{
        {QStringLiteral("en"), QStringLiteral("English")},  {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("es"), QStringLiteral("Español")},  {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("hu"), QStringLiteral("Magyar")},   {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},   {QStringLiteral("ru"), QStringLiteral("Русский")},
    };
    return names.value(code, code);
}

}  // namespace corvantis
