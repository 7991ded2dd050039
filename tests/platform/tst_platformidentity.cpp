/*
 * Checks how path text is normalised and how the platform tests answer while another platform's
 * identity is in force. Each function ending in "_data" fills a table, and Qt Test runs the
 * function of the same name without that ending once per row. The row's platform name goes into a
 * scoped identity before the calls under test, so one run covers the rules of several platforms.
 */
#include "core/pathform.h"
#include "platform/platformidentity.h"
#include "scopedoverrides.h"

#include <QTest>

using namespace corvantis;

class TestPlatformIdentity : public QObject {
    Q_OBJECT
private slots:
    void posix_path_per_platform_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows home") << "win32"
                                      << R"(C:\Users\ann\.corvantis)"
                                      << "C:/Users/ann/.corvantis";
        QTest::newRow("windows mixed") << "win32"
                                       << R"(D:\data/photos\2024)"
                                       << "D:/data/photos/2024";
        // On darwin the doubled slash, the "." part and the trailing slash all go, while the win32
        // rows above only show backslashes turning into slashes.
        QTest::newRow("mac repeated separators") << "darwin"
                                                 << "/Users//ann/./Documents/"
                                                 << "/Users/ann/Documents";
        QTest::newRow("mac parent part") << "darwin"
                                         << "/Users/ann/x/../Pictures"
                                         << "/Users/ann/Pictures";
        // The doubled and trailing slashes that darwin drops must survive here.
        QTest::newRow("linux untouched") << "linux"
                                         << "/home//ann/"
                                         << "/home//ann/";
    }
    void posix_path_per_platform()
    {
        QFETCH(QString, platform);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The object needs a name: an unnamed temporary would end before the comparison runs.
        const test::ScopedPlatformIdentity identity(platform);
        QCOMPARE(posix_path(path), expected);
    }

    void platform_tests_follow_the_identity_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<bool>("mac");
        QTest::newRow("win32") << "win32" << true << false;
        QTest::newRow("win64") << "win64" << true << false;
        QTest::newRow("darwin") << "darwin" << false << true;
        // Neither test holds here, so code must not take "not Windows" to mean mac.
        QTest::newRow("linux") << "linux" << false << false;
    }
    void platform_tests_follow_the_identity()
    {
        QFETCH(QString, platform);
        QFETCH(bool, windows);
        QFETCH(bool, mac);
        const test::ScopedPlatformIdentity identity(platform);
        QCOMPARE(is_windows(), windows);
        QCOMPARE(is_mac(), mac);
    }
};

QTEST_GUILESS_MAIN(TestPlatformIdentity)
#include "tst_platformidentity.moc"
