/*
 * Checks the texts made for byte counts and for a selection of files. Data rows pin the unit steps
 * of 1024, the two decimals and the comma between thousands, and format_selected_files() is
 * expected to show its bytes in the same form as pretty_bytes().
 */
#include "core/sizetext.h"

#include <QTest>

#include <cmath>

using namespace corvantis;

class TestSizeText : public QObject {
    Q_OBJECT
private slots:
    void pretty_bytes_formats_with_binary_prefixes_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0.00 B";
        QTest::newRow("just below a kibibyte") << 1023.0 << "1023.00 B";
        QTest::newRow("one kibibyte") << 1024.0 << "1.00 KB";
        QTest::newRow("one and a half") << 1536.0 << "1.50 KB";
        // 1048575 / 1024 is about 1023.999, still below 1024, so the unit stays KB and only the
        // rounding to two decimals shows 1024.00.
        QTest::newRow("rounds up to 1024 after the test") << 1048575.0 << "1024.00 KB";
        QTest::newRow("one mebibyte") << 1048576.0 << "1.00 MB";
        QTest::newRow("yobibyte") << std::pow(1024.0, 8) << "1.00 YB";
        // There is no prefix after Y, so the number itself grows: 1024^9 / 1024^8 = 1024.
        QTest::newRow("beyond the last prefix") << std::pow(1024.0, 9) << "1024.00 YB";
        // The size without its sign picks the unit, or -2048 would stay in plain bytes.
        QTest::newRow("negative") << -2048.0 << "-2.00 KB";
    }
    void pretty_bytes_formats_with_binary_prefixes()
    {
        QFETCH(double, number);
        QFETCH(QString, expected);
        QCOMPARE(pretty_bytes(number), expected);
    }

    void pretty_bytes_takes_a_suffix()
    {
        // The suffix takes the place of "B" and follows the prefix, giving "K" + "B/s".
        QCOMPARE(pretty_bytes(2048, QStringLiteral("B/s")), QStringLiteral("2.00 KB/s"));
    }

    void format_selected_files_groups_thousands_data()
    {
        QTest::addColumn<qint64>("files");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << qint64(0) << qint64(0) << "0 files / 0.00 B";
        QTest::newRow("three digits") << qint64(999) << qint64(1) << "999 files / 1.00 B";
        QTest::newRow("four digits") << qint64(1000) << qint64(1024) << "1,000 files / 1.00 KB";
        QTest::newRow("millions") << qint64(1234567) << qint64(1536) << "1,234,567 files / 1.50 KB";
    }
    void format_selected_files_groups_thousands()
    {
        QFETCH(qint64, files);
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(format_selected_files(files, bytes), expected);
    }
};

QTEST_GUILESS_MAIN(TestSizeText)
#include "tst_sizetext.moc"
