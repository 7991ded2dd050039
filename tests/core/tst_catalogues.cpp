#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// Every text that the program can pass to translate() must have its English entry, or users would
// see "Domain.text" instead of the text. A text written as the literal argument of translate() is
// found there; a text that reaches translate() through a helper is marked where it is written with
// QT_TRANSLATE_NOOP("Domain", "text"), and a file whose helper passes a text on must mark its texts.
class TestCatalogues : public QObject {
    Q_OBJECT
private slots:
    void every_translatable_text_has_an_english_entry()
    {
        const QDir source(QStringLiteral(CORVANTIS_TEST_SOURCE_DIR));
        // translate( [QStringLiteral(]"Domain"[)] , [QStringLiteral(]"text"
        const QRegularExpression literal_call(
            QStringLiteral("\\btranslate\\(\\s*(?:QStringLiteral\\(\\s*)?\"(\\w+)\"\\)?\\s*,\\s*(?:"
                           "QStringLiteral\\(\\s*)?\"((?:[^\"\\\\]|\\\\.)*)\""));
        const QRegularExpression marker(
            QStringLiteral("\\bQT_TRANSLATE_NOOP\\(\\s*\"(\\w+)\"\\s*,\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
        const QRegularExpression any_call(QStringLiteral("\\btranslate\\("));
        QHash<QString, QJsonObject> catalogues;
        QStringList found;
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
            const auto check = [&](const QRegularExpressionMatch& match) {
                const QString domain = match.captured(1);
                const QString english = match.captured(2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
                if (!catalogues.contains(domain)) {
                    QFile catalogue(
                        source.filePath(QStringLiteral("assets/translations/") + domain + QStringLiteral(".en.json")));
                    QVERIFY2(catalogue.open(QIODevice::ReadOnly), qPrintable(catalogue.fileName()));
                    catalogues.insert(domain, QJsonDocument::fromJson(catalogue.readAll()).object());
                }
                QVERIFY2(catalogues[domain].contains(english),
                         qPrintable(QStringLiteral("%1: no English entry for %2.%3").arg(path, domain, english)));
                found << domain + QLatin1Char('.') + english;
            };
            for (auto it = literal_call.globalMatch(text); it.hasNext(); ++literal_calls)
                check(it.next());
            for (auto it = marker.globalMatch(text); it.hasNext(); ++markers)
                check(it.next());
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
            QVERIFY2(found.contains(QLatin1String(text)), text);
    }
};

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
