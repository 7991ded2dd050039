/*
 * Fills a temporary assets folder with four empty files, removes the one the data row names, and
 * checks that missing_assets() answers with exactly that relative path, or with an empty list when
 * nothing was removed.
 */
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;

class TestAssets : public QObject {
    Q_OBJECT
private slots:
    // What an installation that lost a file shows in its log, one file at a time.
    void missing_assets_names_what_a_start_needs_data()
    {
        QTest::addColumn<QString>("removed");
        // An empty name stands for a complete installation: the test then skips the removal and
        // expects no missing file.
        QTest::newRow("nothing") << QString();
        QTest::newRow("the deployment settings") << "deployment.ini";
        QTest::newRow("the English catalogue") << "translations/MainWindow.en.json";
        QTest::newRow("the logo") << "img/logo.png";
        QTest::newRow("the engine") << "bin/corvantis.exe";
    }
    void missing_assets_names_what_a_start_needs()
    {
        QFETCH(QString, removed);
        QTemporaryDir assets;
        const QStringList files
            = {"deployment.ini", "translations/MainWindow.en.json", "img/logo.png", "bin/corvantis.exe"};
        for (const QString& file : files) {
            QVERIFY(QDir(assets.path()).mkpath(QFileInfo(file).path()));
            QFile written(assets.filePath(file));
            QVERIFY(written.open(QIODevice::WriteOnly));
        }
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(assets.filePath(removed)));
        // Set again for every row, since each has its own temporary folder, and before
        // missing_assets() is called, which must look there.
        qputenv("CORVANTIS_ASSETS_DIR", QFile::encodeName(assets.path()));

        QCOMPARE(missing_assets(), removed.isEmpty() ? QStringList() : QStringList{removed});
    }
};

QTEST_GUILESS_MAIN(TestAssets)
#include "tst_assets.moc"
