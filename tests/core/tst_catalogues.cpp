#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// Every text that the program passes to translate() with a literal domain and text must have its
// English entry, or users would see "Domain.text" instead of the text.
class TestCatalogues : public QObject {
    Q_OBJECT
private slots:
    void every_translated_literal_has_an_english_entry()
    {
        const QDir source(QStringLiteral(CORVANTIS_TEST_SOURCE_DIR));
        // translate( [QStringLiteral(]"Domain"[)] , [QStringLiteral(]"text"
        const QRegularExpression call(QStringLiteral("translate\\(\\s*(?:QStringLiteral\\()?\"(\\w+)\"\\)?\\s*,\\s*(?:"
                                                     "QStringLiteral\\()?\"((?:[^\"\\\\]|\\\\.)*)\""));
        QHash<QString, QJsonObject> catalogues;
        int checked = 0;
        QDirIterator files(source.filePath(QStringLiteral("app")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = call.globalMatch(text); it.hasNext();) {
                const auto match = it.next();
                const QString domain = match.captured(1);
                const QString english = match.captured(2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
                if (!catalogues.contains(domain)) {
                    QFile catalogue(
                        source.filePath(QStringLiteral("assets/translations/") + domain + QStringLiteral(".en.json")));
                    QVERIFY2(catalogue.open(QIODevice::ReadOnly), qPrintable(catalogue.fileName()));
                    catalogues.insert(domain, QJsonDocument::fromJson(catalogue.readAll()).object());
                }
                QVERIFY2(
                    catalogues[domain].contains(english),
                    qPrintable(QStringLiteral("%1: no English entry for %2.%3").arg(file.fileName(), domain, english)));
                ++checked;
            }
        }
        if (checked == 0)
            QSKIP("no translated literal in the sources yet");
    }
};

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
