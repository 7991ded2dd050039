#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Every text that the program can pass to translate() must have its English entry, or users would
// see "Domain.text" instead of the text. A text written as the literal argument of translate() is
// found there; a text that reaches translate() through a helper is marked where it is written with
// QT_TRANSLATE_NOOP("Domain", "text"), and a file whose helper passes a text on must mark its texts.
// The English catalogues hold those texts and no others; every other language holds exactly the
// English keys, each translated with the same placeholders and the same mark-up.

namespace {

const QStringList LANGUAGES{"en", "de", "es", "fr", "hu", "it", "pl", "ru"};

QDir source_dir()
{
    return QDir(QStringLiteral(CORVANTIS_TEST_SOURCE_DIR));
}

QJsonObject read_catalogue(const QString& domain, const QString& language)
{
    QFile file(source_dir().filePath(QStringLiteral("assets/translations/%1.%2.json").arg(domain, language)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The domains that have an English catalogue.
QStringList domains()
{
    QStringList names;
    for (const QString& file :
         QDir(source_dir().filePath(QStringLiteral("assets/translations"))).entryList({QStringLiteral("*.en.json")}))
        names << file.section(QLatin1Char('.'), 0, 0);
    return names;
}

QStringList all_matches(const QRegularExpression& pattern, const QString& text)
{
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    return found;
}

// The "%{name}" placeholders of a text, sorted, each as often as it occurs.
QStringList placeholders(const QString& text)
{
    QStringList found = all_matches(QRegularExpression(QStringLiteral("%\\{\\w+\\}")), text);
    found.sort();
    return found;
}

// The mark-up tags of a text, in order.
QStringList markup(const QString& text)
{
    return all_matches(QRegularExpression(QStringLiteral("<[^>]*>")), text);
}

}  // namespace

class TestCatalogues : public QObject {
    Q_OBJECT
private slots:
    // Collects "Domain.text" for every text the code can pass to translate().
    void initTestCase()
    {
        const QDir source = source_dir();
        // translate( [QStringLiteral(]"Domain"[)] , [QStringLiteral(]"text"
        const QRegularExpression literal_call(
            QStringLiteral("\\btranslate\\(\\s*(?:QStringLiteral\\(\\s*)?\"(\\w+)\"\\)?\\s*,\\s*(?:"
                           "QStringLiteral\\(\\s*)?\"((?:[^\"\\\\]|\\\\.)*)\""));
        const QRegularExpression marker(
            QStringLiteral("\\bQT_TRANSLATE_NOOP\\(\\s*\"(\\w+)\"\\s*,\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
        const QRegularExpression any_call(QStringLiteral("\\btranslate\\("));
        QDirIterator files(source.filePath(QStringLiteral("app")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (QFileInfo(path).baseName() == QLatin1String("translator"))
                continue;  // declares and defines translate() itself
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());

            int literal_calls = 0;
            int markers = 0;
            const auto collect = [&](const QRegularExpressionMatch& match) {
                const QString english = match.captured(2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
                passed_.insert(match.captured(1) + QLatin1Char('.') + english);
                passed_where_.insert(match.captured(1) + QLatin1Char('.') + english, path);
            };
            for (auto it = literal_call.globalMatch(text); it.hasNext(); ++literal_calls)
                collect(it.next());
            for (auto it = marker.globalMatch(text); it.hasNext(); ++markers)
                collect(it.next());
            int all_calls = 0;
            for (auto it = any_call.globalMatch(text); it.hasNext(); it.next())
                ++all_calls;
            QVERIFY2(all_calls == literal_calls || markers > 0,
                     qPrintable(path
                                + QStringLiteral(": passes a text that is not a literal to translate(); mark the "
                                                 "texts it receives with QT_TRANSLATE_NOOP")));
        }
        // The status texts of the backup cycle reach translate() through a helper.
        for (const char* text : {"MainWindow.Idle", "MainWindow.Preparing for backup", "MainWindow.Cleaning snapshots",
                                 "MainWindow.Your backup is under maintenance - try again later"})
            QVERIFY2(passed_.contains(QLatin1String(text)), text);
    }

    void every_translatable_text_has_an_english_entry()
    {
        for (const QString& key : std::as_const(passed_)) {
            const QString domain = key.section(QLatin1Char('.'), 0, 0);
            const QString english = key.mid(domain.size() + 1);
            QVERIFY2(read_catalogue(domain, QStringLiteral("en")).contains(english),
                     qPrintable(QStringLiteral("%1: no English entry for %2").arg(passed_where_.value(key), key)));
        }
    }

    void every_english_entry_is_a_text_the_code_passes()
    {
        for (const QString& domain : domains()) {
            for (const QString& english : read_catalogue(domain, QStringLiteral("en")).keys())
                QVERIFY2(passed_.contains(domain + QLatin1Char('.') + english),
                         qPrintable(QStringLiteral("%1.en.json holds a text no code passes: %2").arg(domain, english)));
        }
    }

    void every_language_has_exactly_the_english_keys_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString& language : LANGUAGES.mid(1))
            QTest::newRow(qPrintable(language)) << language;
    }
    void every_language_has_exactly_the_english_keys()
    {
        QFETCH(QString, language);
        for (const QString& domain : domains()) {
            const QJsonObject english = read_catalogue(domain, QStringLiteral("en"));
            const QJsonObject translated = read_catalogue(domain, language);
            for (const QString& key : english.keys())
                QVERIFY2(!translated.value(key).toString().isEmpty(),
                         qPrintable(QStringLiteral("%1.%2.json lacks %3").arg(domain, language, key)));
            for (const QString& key : translated.keys())
                QVERIFY2(
                    english.contains(key),
                    qPrintable(QStringLiteral("%1.%2.json holds a key English lacks: %3").arg(domain, language, key)));
        }
    }

    void translations_keep_placeholders_and_mark_up_data() { every_language_has_exactly_the_english_keys_data(); }
    void translations_keep_placeholders_and_mark_up()
    {
        QFETCH(QString, language);
        for (const QString& domain : domains()) {
            const QJsonObject translated = read_catalogue(domain, language);
            for (auto it = translated.constBegin(); it != translated.constEnd(); ++it) {
                const QString where = QStringLiteral("%1.%2.json, %3").arg(domain, language, it.key());
                QVERIFY2(placeholders(it.value().toString()) == placeholders(it.key()),
                         qPrintable(where + QStringLiteral(": placeholders differ")));
                QVERIFY2(markup(it.value().toString()) == markup(it.key()),
                         qPrintable(where + QStringLiteral(": mark-up differs")));
            }
        }
    }

private:
    QSet<QString> passed_;
    QHash<QString, QString> passed_where_;
};

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
