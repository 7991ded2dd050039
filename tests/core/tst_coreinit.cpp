/*
 * Runs the core's initialization in a temporary home, once per platform identity, and checks which
 * folders exist afterwards. Each data row pairs an identity string with whether the launch agents
 * folder is expected.
 */
#include "core/coreinit.h"
#include "core/paths.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace corvantis;

class TestCoreInit : public QObject {
    Q_OBJECT
private slots:
    // The LaunchAgents folder belongs to launchd alone; made elsewhere it shows up in the person's
    // home, in their backup and in the restore tree.
    void the_home_folder_tree_and_launch_agents_on_macos_only_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("launch_agents");
        QTest::newRow("macOS") << "darwin" << true;
        QTest::newRow("Windows") << "win32" << false;
        QTest::newRow("Linux") << "linux" << false;
    }
    void the_home_folder_tree_and_launch_agents_on_macos_only()
    {
        QFETCH(QString, identity);
        QFETCH(bool, launch_agents);
        // Home and identity are replaced anew for each row, and before initialize_core() runs,
        // because its result depends on both.
        const test::TempHome home;
        const test::ScopedPlatformIdentity platform(identity);
        QVERIFY(initialize_core().ok());
        for (const QString& folder : {HOME_PATH(), LOGS_PATH(), CACHE_PATH(), TMP_PATH()})
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        QCOMPARE(QFileInfo::exists(LAUNCH_AGENTS_PATH()), launch_agents);
        // The parent folder is checked too: an empty Library left in a Linux home would pass the
        // check above.
        QCOMPARE(QFileInfo::exists(QDir(home.path()).filePath(QStringLiteral("Library"))), launch_agents);
    }
};

QTEST_GUILESS_MAIN(TestCoreInit)
#include "tst_coreinit.moc"
