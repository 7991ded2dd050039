/*
 * Checks small helpers: size texts, path spelling, platform tests, the executable bit, the restic
 * cache test and the loading of pictures. Platform cases set an identity by name, so the rules of
 * each system can be tested on one machine. Tests that touch files work in a TempHome of their
 * own.
 */
#include "core/paths.h"
#include "core/util.h"
#include "platform/platformidentity.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <cmath>

using namespace corvantis;

class TestUtil : public QObject {
    Q_OBJECT
private slots:
    // The identity outlives the test that set it, so it is reset after each one. Otherwise the
    // last platform row would decide how later tests behave.
    void cleanup() { reset_platform_identity(); }

    void pretty_bytes_formats_with_binary_prefixes_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0.00 B";
        QTest::newRow("just below a kibibyte") << 1023.0 << "1023.00 B";
        QTest::newRow("one kibibyte") << 1024.0 << "1.00 KB";
        QTest::newRow("one and a half") << 1536.0 << "1.50 KB";
        // The unit is chosen before rounding: 1048575 / 1024 is just under 1024, so it stays in KB
        // and then prints as 1024.00.
        QTest::newRow("rounds up to 1024 after the test") << 1048575.0 << "1024.00 KB";
        QTest::newRow("one mebibyte") << 1048576.0 << "1.00 MB";
        QTest::newRow("yobibyte") << std::pow(1024.0, 8) << "1.00 YB";
        // Y is the last prefix, so larger numbers keep it and the figure goes on past 1023.
        QTest::newRow("beyond the last prefix") << std::pow(1024.0, 9) << "1024.00 YB";
        QTest::newRow("negative") << -2048.0 << "-2.00 KB";
    }
    void pretty_bytes_formats_with_binary_prefixes()
    {
        QFETCH(double, number);
        QFETCH(QString, expected);
        QCOMPARE(pretty_bytes(number), expected);
    }

    void pretty_bytes_takes_a_suffix() { QCOMPARE(pretty_bytes(2048, QStringLiteral("B/s")), QStringLiteral("2.00 KB/s")); }

    void format_selected_files_groups_thousands_data()
    {
        QTest::addColumn<qint64>("files");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << qint64(0) << qint64(0) << "0 files / 0.00 B";
        QTest::newRow("three digits") << qint64(999) << qint64(1) << "999 files / 1.00 B";
        // The count is grouped with a comma from four digits on, whereas sizes move to the next
        // unit.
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

    void posix_path_per_platform_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // On Windows each backslash becomes a forward slash, also where a path mixes both kinds.
        QTest::newRow("windows home") << "win32" << R"(C:\Users\ann\.corvantis)" << "C:/Users/ann/.corvantis";
        QTest::newRow("windows mixed") << "win32" << R"(D:\data/photos\2024)" << "D:/data/photos/2024";
        // On macOS the path is cleaned as well: double separators, "." parts and the trailing
        // slash go, and in the next row "x/.." cancels out.
        QTest::newRow("mac repeated separators") << "darwin" << "/Users//ann/./Documents/" << "/Users/ann/Documents";
        QTest::newRow("mac parent part") << "darwin" << "/Users/ann/x/../Pictures" << "/Users/ann/Pictures";
        // On Linux the text comes back unchanged, even with a double separator and a trailing
        // slash.
        QTest::newRow("linux untouched") << "linux" << "/home//ann/" << "/home//ann/";
    }
    void posix_path_per_platform()
    {
        QFETCH(QString, platform);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // Must come before posix_path(), which picks its rule by the identity.
        set_platform_identity(platform);
        QCOMPARE(posix_path(path), expected);
    }

    void platform_tests_follow_the_identity_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<bool>("mac");
        QTest::newRow("win32") << "win32" << true << false;
        // win64 counts as Windows too, so a comparison with "win32" alone would not do.
        QTest::newRow("win64") << "win64" << true << false;
        QTest::newRow("darwin") << "darwin" << false << true;
        // Linux is neither of the two, so a false is_windows() doesn't imply macOS.
        QTest::newRow("linux") << "linux" << false << false;
    }
    void platform_tests_follow_the_identity()
    {
        QFETCH(QString, platform);
        QFETCH(bool, windows);
        QFETCH(bool, mac);
        set_platform_identity(platform);
        QCOMPARE(is_windows(), windows);
        QCOMPARE(is_mac(), mac);
    }

    void make_executable_adds_only_the_owner_bit()
    {
        test::TempHome home;
        const QString path = QDir(home.path()).filePath(QStringLiteral("script.sh"));
        QFile file(path);
        // Opening for writing and closing at once leaves an empty file, enough for a test of
        // permissions.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Starts from rw-r-----, with no executable bit. The group may read, so a helper that
        // copied the read bits would also give the group the right to execute; the expected result
        // is rwxr-----.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QVERIFY(make_executable(path));
        // Qt also reports User bits, which describe the rights of the current user. They are
        // masked out to compare just the owner, group and other bits.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup);
    }

    void restic_cache_ready_needs_an_entry()
    {
        test::TempHome home;
        // Three states in turn: no folder, an empty folder, and a folder with one entry. Only the
        // last counts as ready.
        QVERIFY(!restic_cache_ready());
        QVERIFY(QDir().mkpath(CACHE_PATH()));
        QVERIFY(!restic_cache_ready());
        QVERIFY(QDir().mkpath(CACHE_PATH() + QStringLiteral("/0123abcd")));
        QVERIFY(restic_cache_ready());
    }

    void get_pixmap_scales_exactly_and_tolerates_missing_files()
    {
        test::TempHome home;
        const QString path = QDir(home.path()).filePath(QStringLiteral("wide.png"));
        // The picture is four times as wide as high, so a result of exactly 16 x 16 shows that the
        // proportions are not kept.
        QImage image(40, 10, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        QCOMPARE(get_pixmap(path, 16, 16).size(), QSize(16, 16));
        // A missing file gives a null pixmap, which callers can test for.
        QVERIFY(get_pixmap(path + QStringLiteral(".missing"), 16, 16).isNull());
    }
};

// QPixmap needs a GUI application object, so the variant without a GUI would not do here.
QTEST_MAIN(TestUtil)
#include "tst_util.moc"
