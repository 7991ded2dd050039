#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "platform/platformidentity.h"
#include "program/relaunch.h"
#include "recordingcommandrunner.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QDir>
#include <QTest>

using namespace corvantis;

class TestRelaunch : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(QDir().mkpath(LOGS_PATH()));
        pauses_.clear();
    }
    void cleanup() { home_.reset(); }

    void windows_starts_the_same_program_with_the_same_arguments()
    {
        const test::ScopedPlatformIdentity identity("win32");
        test::RecordingCommandRunner runner;
        relaunch({R"(C:\Program Files\Corvantis\corvantis.exe)", {"--open-minimized", "--no-reload-scripts"}},
                 recorded_pause());
        QCOMPARE(pauses_, QList<int>({2000}));
        QCOMPARE(runner.detached_commands(),
                 QList<QStringList>({{"cmd.exe", "/c", R"(C:\Program Files\Corvantis\corvantis.exe)",
                                      "--open-minimized", "--no-reload-scripts"}}));
        QVERIFY(runner.commands().isEmpty());
        const QString log = read_text_file(get_logger().target());
        for (const char* line :
             {"INFO Executable:\n", "INFO Args:\n", "INFO Restarting application...\n", "INFO win32\n"})
            QVERIFY2(log.contains(QLatin1String(line)), line);
    }

    void macos_opens_a_new_instance_of_the_bundle_without_arguments()
    {
        const test::ScopedPlatformIdentity identity("darwin");
        const QString bundle = QDir(home_->path()).filePath("Corvantis.app");
        QVERIFY(QDir().mkpath(bundle + "/Contents/MacOS"));
        test::RecordingCommandRunner runner;
        relaunch({bundle + "/Contents/MacOS/Corvantis", {"--open-minimized"}}, recorded_pause());
        QCOMPARE(pauses_, QList<int>({2000}));
        QCOMPARE(runner.detached_commands(), QList<QStringList>({{"open", "-n", bundle}}));
        QVERIFY(read_text_file(get_logger().target()).contains("INFO Appath:\n"));
    }

    void a_missing_bundle_starts_nothing()
    {
        const test::ScopedPlatformIdentity identity("darwin");
        test::RecordingCommandRunner runner;
        relaunch({"/nowhere/Corvantis.app/Contents/MacOS/Corvantis", {}}, recorded_pause());
        QVERIFY(runner.detached_commands().isEmpty());
        QVERIFY(pauses_.isEmpty());
    }

    void other_systems_start_nothing()
    {
        const test::ScopedPlatformIdentity identity("linux");
        test::RecordingCommandRunner runner;
        relaunch({"/usr/bin/corvantis", {}}, recorded_pause());
        QVERIFY(runner.detached_commands().isEmpty());
        QVERIFY(runner.commands().isEmpty());
    }

private:
    std::function<void(int)> recorded_pause()
    {
        return [this](int milliseconds) { pauses_.append(milliseconds); };
    }

    std::unique_ptr<test::TempHome> home_;
    QList<int> pauses_;
};

QTEST_GUILESS_MAIN(TestRelaunch)
#include "tst_relaunch.moc"
