/*
 * Checks how the program starts itself again on Windows, macOS and other systems. Each test sets
 * the platform with a ScopedPlatformIdentity, creates a RecordingCommandRunner, calls relaunch or
 * relaunch_if_asked, and compares the recorded commands, pauses or log lines with the expected
 * ones. The runner is not passed to the call, so it has to be alive before the call and until its
 * lists are read.
 */
#include "core/constants.h"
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
        // The home is replaced before LOGS_PATH() is asked for. A new one per test keeps earlier
        // lines out of the exact log comparisons.
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(QDir().mkpath(LOGS_PATH()));
        // QTest runs all tests on one object, so pauses of an earlier test would still be here.
        pauses_.clear();
    }
    void cleanup() { home_.reset(); }

    void windows_hands_the_interpreter_one_exact_command_line_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("command_line");
        // With /s, cmd.exe strips just the first and the last quote after /c and keeps the rest.
        // That is why the line starts and ends with a doubled quote: what remains is the quoted
        // path followed by the quoted arguments.
        QTest::newRow("spaces and parentheses")
            << "C:/Program Files (x86)/Corvantis/corvantis.exe"
            << QStringList{"--open-minimized", "--no-reload-scripts"}
            << R"(/s /c ""C:\Program Files (x86)\Corvantis\corvantis.exe" "--open-minimized" "--no-reload-scripts"")";
        // A path that is native already stays as it is, and no blank follows it when there are no
        // arguments.
        QTest::newRow("native separators, no arguments")
            << R"(C:\Program Files\Corvantis\corvantis.exe)" << QStringList()
            << R"(/s /c ""C:\Program Files\Corvantis\corvantis.exe"")";
        // Outside quotes cmd.exe would read & as a command separator and ^ as an escape. Inside
        // the quotes both are plain characters, so they are expected unchanged.
        QTest::newRow("ampersand and caret") << "D:/R&D ^tools/corvantis.exe" << QStringList{"--open-minimized"}
                                             << R"(/s /c ""D:\R&D ^tools\corvantis.exe" "--open-minimized"")";
        QTest::newRow("an argument with a quote and a trailing backslash")
            << "C:/Corvantis/corvantis.exe" << QStringList{R"(a\"b\)"}
            << R"(/s /c ""C:\Corvantis\corvantis.exe" "a\\\"b\\"")";
    }
    void windows_hands_the_interpreter_one_exact_command_line()
    {
        QFETCH(QString, executable);
        QFETCH(QStringList, arguments);
        QFETCH(QString, command_line);
        const test::ScopedPlatformIdentity identity("win32");
        test::RecordingCommandRunner runner;
        relaunch({executable, arguments}, recorded_pause());
        // The recorder notes the pause without sleeping, so the two seconds cost the test no time.
        QCOMPARE(pauses_, QList<int>({2000}));
        using Native = test::RecordingCommandRunner::NativeCommand;
        // The command line is compared as one string, because quoting it again argument by
        // argument would change what cmd.exe sees.
        QCOMPARE(runner.detached_native_commands(), QList<Native>({{"cmd.exe", command_line}}));
        QVERIFY(runner.detached_commands().isEmpty());
        QVERIFY(runner.commands().isEmpty());
    }

    void the_restart_branch_logs_its_lines_in_order()
    {
        const test::ScopedPlatformIdentity identity("win32");
        test::RecordingCommandRunner runner;
        const QString executable = R"(C:\Corvantis\corvantis.exe)";
        relaunch_if_asked(APPLICATION_RESTART_CODE, {executable, {"--open-minimized"}}, recorded_pause());
        // The whole log is compared, so an extra, missing or swapped line fails. The executable
        // appears alone twice, before the arguments and after the platform name.
        QCOMPARE(
            log_messages(),
            QStringList({"INFO Executable:", "INFO " + executable,
                         "INFO Args:", "INFO " + executable + " --open-minimized", "INFO Restarting application...",
                         "INFO win32", "INFO " + executable,
                         R"(INFO Started process: cmd.exe /s /c ""C:\Corvantis\corvantis.exe" "--open-minimized"")",
                         "INFO exit code:", "INFO 12341234"}));
    }

    void another_event_loop_result_starts_nothing()
    {
        const test::ScopedPlatformIdentity identity("win32");
        test::RecordingCommandRunner runner;
        // The result 0 is not the restart code, so neither a command, a pause nor a log line may
        // come of it.
        relaunch_if_asked(0, {R"(C:\Corvantis\corvantis.exe)", {}}, recorded_pause());
        QVERIFY(runner.detached_native_commands().isEmpty());
        QVERIFY(pauses_.isEmpty());
        QCOMPARE(log_messages(), QStringList());
    }

    void macos_opens_a_new_instance_of_the_bundle_without_arguments()
    {
        const test::ScopedPlatformIdentity identity("darwin");
        const QString bundle = QDir(home_->path()).filePath("Corvantis.app");
        // The bundle folder must really exist, as a missing one starts nothing. The executable
        // inside it is not created.
        QVERIFY(QDir().mkpath(bundle + "/Contents/MacOS"));
        test::RecordingCommandRunner runner;
        relaunch({bundle + "/Contents/MacOS/Corvantis", {"--open-minimized"}}, recorded_pause());
        QCOMPARE(pauses_, QList<int>({2000}));
        // The bundle lies three levels above the executable. The -n makes open start a new
        // instance even while one is running, and --open-minimized is expected to be dropped.
        QCOMPARE(runner.detached_commands(), QList<QStringList>({{"open", "-n", bundle}}));
        QVERIFY(read_text_file(get_logger().target()).contains("INFO Appath:\n"));
    }

    void a_missing_bundle_starts_nothing()
    {
        const test::ScopedPlatformIdentity identity("darwin");
        test::RecordingCommandRunner runner;
        relaunch({"/nowhere/Corvantis.app/Contents/MacOS/Corvantis", {}}, recorded_pause());
        QVERIFY(runner.detached_commands().isEmpty());
        // No pause either: the bundle has to be found missing before the wait begins.
        QVERIFY(pauses_.isEmpty());
    }

    void linux_starts_the_executable_with_the_same_arguments_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("keep-alive options")
            << "linux"
            << "/usr/bin/corvantis" << QStringList{"--open-minimized", "--no-reload-scripts"};
        // No shell stands between the program and the new process, so blanks, quotes, $ and % must
        // arrive untouched.
        QTest::newRow("spaces, quotes and a percent sign, no arguments")
            << "linux"
            << R"(/home/zoë/My "Apps"/100% $HOME/corvantis)" << QStringList();
        // A platform other than linux must take the same branch.
        QTest::newRow("another free system") << "freebsd"
                                             << "/usr/local/bin/corvantis" << QStringList{"--open-minimized"};
    }
    void linux_starts_the_executable_with_the_same_arguments()
    {
        QFETCH(QString, platform);
        QFETCH(QString, executable);
        QFETCH(QStringList, arguments);
        const test::ScopedPlatformIdentity identity(platform);
        test::RecordingCommandRunner runner;
        relaunch({executable, arguments}, recorded_pause());
        QCOMPARE(pauses_, QList<int>({2000}));
        QCOMPARE(runner.detached_commands(), QList<QStringList>({QStringList{executable} + arguments}));
        QVERIFY(runner.detached_native_commands().isEmpty());
        QVERIFY(runner.commands().isEmpty());
        // The log joins the parts with plain blanks and adds no quotes, unlike the Windows line.
        QVERIFY(log_messages().contains("INFO Started process: " + (QStringList{executable} + arguments).join(' ')));
    }

private:
    // The log's lines without their time stamps.
    static QStringList log_messages()
    {
        QStringList messages;
        // Cutting the first two blank-separated fields turns "date time INFO win32" into "INFO
        // win32". Blanks inside the message are kept.
        for (const QString& line : read_text_file(get_logger().target()).split('\n', Qt::SkipEmptyParts))
            messages << line.section(' ', 2);
        return messages;
    }

    // Stands in for the real wait. The returned function holds this, so it must not outlive the
    // test object.
    std::function<void(int)> recorded_pause()
    {
        return [this](int milliseconds) { pauses_.append(milliseconds); };
    }

    std::unique_ptr<test::TempHome> home_;
    QList<int> pauses_;
};

QTEST_GUILESS_MAIN(TestRelaunch)
#include "tst_relaunch.moc"
