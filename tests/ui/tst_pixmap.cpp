#include "temphome.h"
#include "ui/pixmap.h"

#include <QDir>
#include <QImage>
#include <QTest>

using namespace corvantis;

class TestPixmap : public QObject {
    Q_OBJECT
private slots:
    void get_pixmap_scales_exactly_and_tolerates_missing_files()
    {
        test::TempHome home;
        const QString path = QDir(home.path()).filePath(QStringLiteral("wide.png"));
        QImage image(40, 10, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        QCOMPARE(get_pixmap(path, 16, 16).size(), QSize(16, 16));
        QVERIFY(get_pixmap(path + QStringLiteral(".missing"), 16, 16).isNull());
    }
};

QTEST_MAIN(TestPixmap)
#include "tst_pixmap.moc"
