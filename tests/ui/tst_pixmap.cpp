/*
 * Tests get_pixmap with pictures painted on the spot in a temporary home: the plain file is red
 * and the "@2x" one blue, so the colour of the result tells which file it was drawn from.
 */
#include "temphome.h"
#include "ui/pixmap.h"

#include <QDir>
#include <QImage>
#include <QTest>

using namespace corvantis;

class TestPixmap : public QObject {
    Q_OBJECT

    static QString write_picture(const QString& folder, const QString& name, QSize size, QColor colour)
    {
        const QString path = QDir(folder).filePath(name);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        // An empty path reports a failed save, which the caller can test for.
        return image.save(path) ? path : QString();
    }

private slots:
    // The high-density file is the source above 100 %, the plain one at 100 % or where no dense file
    // exists; the pixmap always covers exactly the place's device pixels.
    void get_pixmap_draws_for_the_screen_density_data()
    {
        QTest::addColumn<bool>("dense_file");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("device_size");
        QTest::addColumn<QColor>("source");
        QTest::newRow("100 %") << true << 1.0 << QSize(16, 16) << QColor(Qt::red);
        // A 16 by 16 place at 1.5 needs 24 by 24 device pixels, and a ratio above 1 already
        // selects the blue file.
        QTest::newRow("150 %") << true << 1.5 << QSize(24, 24) << QColor(Qt::blue);
        QTest::newRow("200 %") << true << 2.0 << QSize(32, 32) << QColor(Qt::blue);
        QTest::newRow("200 % without a dense file") << false << 2.0 << QSize(32, 32) << QColor(Qt::red);
    }
    void get_pixmap_draws_for_the_screen_density()
    {
        QFETCH(bool, dense_file);
        QFETCH(qreal, ratio);
        QFETCH(QSize, device_size);
        QFETCH(QColor, source);
        test::TempHome home;
        // The picture is 40 by 10 while the place is square, so a result that merely kept the
        // file's shape would fail the size check.
        const QString path = write_picture(home.path(), QStringLiteral("mark.png"), QSize(40, 10), Qt::red);
        if (dense_file)
            QVERIFY(!write_picture(home.path(), QStringLiteral("mark@2x.png"), QSize(80, 20), Qt::blue).isEmpty());

        const QPixmap picture = get_pixmap(path, 16, 16, ratio);
        QCOMPARE(picture.size(), device_size);
        QCOMPARE(picture.devicePixelRatio(), ratio);
        QCOMPARE(picture.deviceIndependentSize(), QSizeF(16, 16));
        // The centre is sampled, (12, 12) at 150 %, away from the edges where a wide picture may
        // leave a square place uncovered.
        QCOMPARE(picture.toImage().pixelColor(device_size.width() / 2, device_size.height() / 2), source);
    }

    void get_pixmap_tolerates_missing_files()
    {
        test::TempHome home;
        QVERIFY(get_pixmap(QDir(home.path()).filePath(QStringLiteral("missing.png")), 16, 16, 2.0).isNull());
    }
};

QTEST_MAIN(TestPixmap)
#include "tst_pixmap.moc"
