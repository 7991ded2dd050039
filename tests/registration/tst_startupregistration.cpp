/*
 * Tests load_scripts and unload_scripts for Windows, macOS and Linux on one machine. An overridden
 * platform identity selects the branch, a recording runner takes the place of system commands and
 * the registry, and the files go to a temporary home. A test picks its platform, calls load or
 * unload, and compares the recorded commands in order, the files on disk and the text printed. The
 * last Linux tests also hand the written files to the real desktop and systemd tools where these
 * are installed.
 */
#include "core/paths.h"
#include "platform/platformidentity.h"
#include "recordingcommandrunner.h"
#include "registration/registrationfiles.h"
#include "registration/startupregistration.h"
#include "registration/windowsregistration.h"
#include "scopedoverrides.h"
#include "standardoutputcapture.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvantis;
using test::RecordingCommandRunner;

namespace {

const QString RUN_VALUE
    = QStringLiteral(R"("C:\Program Files (x86)\corvantis\corvantis-win32.exe" --open-minimized --no-reload-scripts)");
// The same command line as in the Run value but with forward slashes. Both are compared exactly,
// so they are not interchangeable. The quotes keep the path with its spaces in one piece.
const QString TASK_RUN
    = QStringLiteral(R"("C:/Program Files (x86)/corvantis/corvantis-win32.exe" --open-minimized --no-reload-scripts)");

// What the faked query returns. It holds the battery setting twice, in two different elements, and
// a letter outside ASCII, so the edit must reach both places and keep the encoding intact.
const QByteArray QUERIED_TASK
    = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Task>\n  <Settings>\n"
                     "    <DisallowStartIfOnBatteries>true</DisallowStartIfOnBatteries>\n"
                     "    <StopIfGoingOnBatteries>true</StopIfGoingOnBatteries>\n  </Settings>\n"
                     "  <Author>Zoë</Author>\n"
                     "  <Other><DisallowStartIfOnBatteries>true</DisallowStartIfOnBatteries></Other>\n</Task>\n")
          .toUtf8();
// The expected edit: both battery settings turn from true to false, each followed directly by a
// time limit of PT0S, a zero duration. StopIfGoingOnBatteries and all the rest stay as they were,
// white space included.
const QByteArray EDITED_TASK
    = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Task>\n  <Settings>\n"
                     "    "
                     "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries><ExecutionTimeLimit>PT0S</"
                     "ExecutionTimeLimit>\n"
                     "    <StopIfGoingOnBatteries>true</StopIfGoingOnBatteries>\n  </Settings>\n"
                     "  <Author>Zoë</Author>\n"
                     "  "
                     "<Other><DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries><ExecutionTimeLimit>PT0S</"
                     "ExecutionTimeLimit></Other>\n</Task>\n")
          .toUtf8();

// An unreadable file gives empty content, which is why comparisons of a copy with its source are
// paired with a check that the content is not empty.
QByteArray file_content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden files are listed too, so a leftover under a dotted name is noticed. The names come
// sorted, and a missing folder gives an empty list.
QStringList files_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// What a definition file looked like at the moment schtasks was asked to register it.
struct SeenDefinition {
    QString path;
    QByteArray content;
    // Zero when the mode could not be read, which matches neither of the modes the test expects.
    unsigned file_mode = 0;
    unsigned folder_mode = 0;
};

unsigned mode_of(const QString& path)
{
    struct stat status { };
    // Cuts off the file type and keeps the permission bits: 0100600 becomes 0600.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Recorded Windows commands carry backslashes, but the test opens the file on a system with
// slashes. The argument is a copy, so the caller's text stays unchanged.
QString unix_form(QString windows_path)
{
    return windows_path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

}  // namespace

class TestStartupRegistration : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> home_;
    // Stays empty until a test picks its platform through use_platform or use_linux.
    std::optional<test::ScopedPlatformIdentity> identity_;
    std::unique_ptr<RecordingCommandRunner> runner_;
    // Filled by watch_definitions, one entry for each definition registered from a file, in the
    // order of the commands.
    QList<SeenDefinition> seen_;

    // Looks at each definition from inside the command, since the file and its folder are gone
    // once load_scripts returns. It must be called before the load and applies to the runner in
    // use at that time.
    void watch_definitions()
    {
        runner_->on_run([this](const QStringList& command) {
            if (command.mid(0, 3) != QStringList{"schtasks", "/create", "/xml"})
                return;
            // The path follows /xml as the fourth word; a shorter command would give an empty path
            // instead of an access out of range.
            const QString path = unix_form(command.value(3));
            seen_ << SeenDefinition{path, file_content(path), mode_of(path), mode_of(QFileInfo(path).absolutePath())};
        });
    }

    // The recorded commands with each temporary definition path replaced by "<task.xml>".
    QList<QStringList> commands_with_placeholders() const
    {
        // Works on a copy, so the runner's record keeps the real paths. These differ for each
        // definition and could not be written down in an expected list.
        QList<QStringList> commands = runner_->commands();
        for (QStringList& command : commands) {
            if (command.mid(0, 3) == QStringList{"schtasks", "/create", "/xml"})
                command[3] = QStringLiteral("<task.xml>");
        }
        return commands;
    }

    QString windows_updater_copy() const { return WIN_UPDATER_DEST_PATH().replace('/', '\\'); }

    // Each task takes three steps: create it by command line, query its definition, register the
    // edited definition under the same name. The keep-alive task comes first; the updater alone
    // asks for the highest run level.
    QList<QStringList> expected_windows_load() const
    {
        return {
            {"schtasks", "/create", "/tr", TASK_RUN, "/sc", "HOURLY", "/f", "/tn", "com.corvantis"},
            {"schtasks", "/query", "/xml", "/tn", "com.corvantis"},
            {"schtasks", "/create", "/xml", "<task.xml>", "/f", "/tn", "com.corvantis"},
            {"schtasks", "/create", "/tr", '"' + windows_updater_copy() + '"', "/sc", "HOURLY", "/rl", "HIGHEST", "/f",
             "/tn", "com.corvantis.updater"},
            {"schtasks", "/query", "/xml", "/tn", "com.corvantis.updater"},
            {"schtasks", "/create", "/xml", "<task.xml>", "/f", "/tn", "com.corvantis.updater"},
        };
    }

    // Each agent is unloaded before it is loaded, in a first load as well, so a repeated load
    // produces the same commands.
    QList<QStringList> expected_mac_load() const
    {
        return {
            {"launchctl", "unload", KEEP_ALIVE_PLIST_DEST_PATH()},
            {"launchctl", "load", KEEP_ALIVE_PLIST_DEST_PATH()},
            {"launchctl", "unload", UPDATER_PLIST_DEST_PATH()},
            {"launchctl", "load", UPDATER_PLIST_DEST_PATH()},
        };
    }

    // The user manager is asked for its state in either case. The units are reloaded before the
    // timer is enabled, so that systemd knows the new files by then.
    QList<QStringList> expected_linux_load(bool timer) const
    {
        QList<QStringList> commands{{"systemctl", "--user", "is-system-running"}};
        if (timer)
            commands << QStringList{"systemctl", "--user", "daemon-reload"}
                     << QStringList{"systemctl", "--user", "enable", "--now", "corvantis-keepalive.timer"};
        return commands;
    }

    // Linux, with the user manager answering `state` to is-system-running.
    void use_linux(const QByteArray& state)
    {
        // Unlike use_platform this makes no folders, which lets tests check that a Linux load does
        // not create those of the other systems.
        identity_.emplace("linux");
        runner_->answer({"systemctl", "--user", "is-system-running"}, state);
    }

    // A program in `folder` that writes its path and arguments, one a line, to `arguments_file`.
    static QString write_argument_recorder(const QString& folder, const QString& arguments_file)
    {
        // An empty result means that the program could not be written.
        if (!QDir().mkpath(folder))
            return QString();
        const QString path = folder + "/corvantis";
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return QString();
        // Written aside and moved into place, so that a reader sees all the lines or none.
        const QByteArray target = arguments_file.toUtf8();
        // The shell writes $0 and then each argument on a line of its own. The target stands
        // between single quotes in the script, so its path must not contain one.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + target + ".part' && mv '" + target + ".part' '"
                     + target + "'\n");
        // Closed first, so that the script is written out in full before it is marked executable
        // and run.
        script.close();
        make_executable(path);
        return path;
    }

    void use_platform(const QString& platform)
    {
        identity_.emplace(platform);
        // The load copies files into these two folders, so they are made beforehand.
        QDir().mkpath(HOME_PATH());
        QDir().mkpath(LAUNCH_AGENTS_PATH());
    }

private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        // Points the Windows home at the temporary one, which therefore has to exist first.
        qputenv("USERPROFILE", home_->path().toLocal8Bit());
        // A value from the tester's session would send the Linux entries outside the temporary
        // home.
        qunsetenv("XDG_CONFIG_HOME");
        runner_ = std::make_unique<RecordingCommandRunner>();
        // Given by the first two words of the command, so this one answer serves the queries for
        // both tasks.
        runner_->answer({"schtasks", "/query"}, QUERIED_TASK);
        seen_.clear();
    }
    void cleanup()
    {
        runner_.reset();
        home_.reset();
        qunsetenv("USERPROFILE");
        qunsetenv("CORVANTIS_ASSETS_DIR");
        qunsetenv("XDG_CONFIG_HOME");
        // Undoes the program path that some Linux tests set. Like the variables above it is
        // cleared after every test, including one that failed halfway.
        set_running_executable(QString());
        identity_.reset();
    }

    void windows_load_registers_run_value_and_both_tasks()
    {
        use_platform("win32");
        watch_definitions();
        QVERIFY(load_scripts().ok());

        // Exactly one write is expected, with this key, name and value.
        QCOMPARE(runner_->registry_writes(),
                 (QList<RecordingCommandRunner::RegistryWrite>{
                     {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Corvantis", RUN_VALUE}}));
        QCOMPARE(commands_with_placeholders(), expected_windows_load());
        QCOMPARE(file_content(WIN_UPDATER_DEST_PATH()), file_content(WIN_UPDATER_PATH()));
        // Without this, two unreadable files would pass the comparison above.
        QVERIFY(!file_content(WIN_UPDATER_DEST_PATH()).isEmpty());
    }

    void windows_task_definition_is_edited_in_a_private_temporary_file()
    {
        use_platform("win32");
        watch_definitions();
        QVERIFY(load_scripts().ok());

        // One definition for each of the two tasks.
        QCOMPARE(seen_.size(), 2);
        for (const SeenDefinition& definition : seen_) {
            QVERIFY(definition.path.endsWith("/task.xml"));
            QCOMPARE(definition.content, EDITED_TASK);
            // Modes as they were while the command ran: the file is open to its owner alone, and
            // so is the folder around it.
            QCOMPARE(definition.file_mode, 0600u);
            QCOMPARE(definition.folder_mode, 0700u);
            // By now the load is over, and both the file and its folder must be gone.
            QVERIFY(!QFileInfo::exists(definition.path));
            QVERIFY(!QFileInfo::exists(QFileInfo(definition.path).absolutePath()));
        }
        // Both files are called task.xml, so different paths mean that each task had a folder of
        // its own.
        QVERIFY(seen_[0].path != seen_[1].path);
    }

    void windows_load_twice_replaces_everything()
    {
        use_platform("win32");
        QVERIFY(load_scripts().ok());
        QVERIFY(load_scripts().ok());
        // A second load goes through the full sequence again; it does not skip what is already
        // registered.
        QCOMPARE(commands_with_placeholders(), expected_windows_load() + expected_windows_load());
        for (const QStringList& command : runner_->commands()) {
            // Without /f, schtasks asks for confirmation when the task exists, and an unattended
            // load would get no answer.
            if (command.value(1) == QLatin1String("/create"))
                QVERIFY(command.contains("/f"));
        }
        // Two loads write the Run value twice, yet one value is left because the name is the same.
        QCOMPARE(runner_->registry().size(), 1);
        QCOMPARE(files_in(HOME_PATH()), QStringList{"corvantis-updater.exe"});
    }

    void windows_registry_refusal_stops_the_load()
    {
        use_platform("win32");
        runner_->refuse_registry_writes();
        const Result result = load_scripts();
        QVERIFY(!result.ok());
        QVERIFY(result.error().contains("Corvantis"));
        // The registry is written before any command runs, so a refusal leaves no task behind.
        QVERIFY(runner_->commands().isEmpty());
    }

    void windows_task_definition_that_is_not_utf8_fails_the_load()
    {
        use_platform("win32");
        // A fresh runner is needed because init has already given the old one a valid answer to
        // the same query.
        runner_.reset();
        runner_ = std::make_unique<RecordingCommandRunner>();
        // The bytes FF and FE cannot occur in UTF-8, so the definition cannot be decoded.
        runner_->answer({"schtasks", "/query"}, QByteArray("<Task>\xff\xfe</Task>"));
        const Result result = load_scripts();
        QVERIFY(!result.ok());
        QVERIFY(result.error().contains("com.corvantis"));
        // A command with /xml must be a query: nothing was registered from a definition that could
        // not be read.
        for (const QStringList& command : runner_->commands())
            QVERIFY(!command.contains("/xml") || command.contains("/query"));
    }

    void missing_assets_fail_the_load_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("windows") << "win32";
        QTest::newRow("mac") << "darwin";
    }
    void missing_assets_fail_the_load()
    {
        QFETCH(QString, platform);
        use_platform(platform);
        QTemporaryDir empty_assets;
        // An empty folder in place of the assets makes the first copy fail. cleanup removes the
        // variable again.
        qputenv("CORVANTIS_ASSETS_DIR", empty_assets.path().toLocal8Bit());
        const Result result = load_scripts();
        QVERIFY(!result.ok());
        // The error has to name the place where the file was sought.
        QVERIFY2(result.error().contains(empty_assets.path()), qPrintable(result.error()));
    }

    void windows_unload_removes_both_tasks_and_the_copy_but_keeps_the_run_value()
    {
        use_platform("win32");
        QVERIFY(load_scripts().ok());
        // Forgets the load's commands and registry writes, so only those of the unload are
        // compared. The registry content stays, as the last check of this test needs.
        runner_->clear();
        test::StandardOutputCapture output;
        unload_scripts();
        QCOMPARE(output.text(), QByteArray());
        // The updater goes first, the reverse of the load.
        QCOMPARE(runner_->commands(),
                 (QList<QStringList>{{"schtasks", "/delete", "/tn", "com.corvantis.updater", "/f"},
                                     {"schtasks", "/delete", "/tn", "com.corvantis", "/f"}}));
        QVERIFY(!QFileInfo::exists(WIN_UPDATER_DEST_PATH()));
        QVERIFY(runner_->registry_writes().isEmpty());
        // The Run value written by the load is still there after the unload.
        QCOMPARE(runner_->registry().size(), 1);
    }

    void windows_unload_without_the_copy_says_so()
    {
        use_platform("win32");
        test::StandardOutputCapture output;
        unload_scripts();
        // The message shows the path in its Windows form, with backslashes.
        QCOMPARE(QString::fromLocal8Bit(output.text()), "File '" + windows_updater_copy() + "' not found.\n");
        // The missing copy does not keep the two tasks from being deleted.
        QCOMPARE(runner_->commands().size(), 2);
    }

    void mac_load_copies_and_loads_both_agents()
    {
        use_platform("darwin");
        QVERIFY(load_scripts().ok());
        QCOMPARE(runner_->commands(), expected_mac_load());
        QVERIFY(runner_->registry_writes().isEmpty());
        QCOMPARE(file_content(KEEP_ALIVE_PLIST_DEST_PATH()), file_content(KEEP_ALIVE_PLIST_PATH()));
        QCOMPARE(file_content(UPDATER_PLIST_DEST_PATH()), file_content(UPDATER_PLIST_PATH()));
        QCOMPARE(file_content(MAC_UPDATER_DEST_PATH()), file_content(MAC_UPDATER_PATH()));
        QVERIFY(!file_content(KEEP_ALIVE_PLIST_DEST_PATH()).isEmpty());
        // launchd runs the script as a program, so its copy needs the execute bit; the property
        // lists are only read and must not gain it.
        QVERIFY(QFileInfo(MAC_UPDATER_DEST_PATH()).permissions().testFlag(QFileDevice::ExeOwner));
        QVERIFY(!QFileInfo(KEEP_ALIVE_PLIST_DEST_PATH()).permissions().testFlag(QFileDevice::ExeOwner));
    }

    void mac_updater_copy_gains_owner_execute_and_keeps_other_bits()
    {
        use_platform("darwin");
        QTemporaryDir assets;
        QDir().mkpath(assets.filePath("misc"));
        // The property lists are copied along because a missing asset fails the load. This happens
        // before the variable below redirects the assets, while get_asset still finds the original
        // files.
        for (const char* name : {"com.corvantis.plist", "com.corvantis.updater.plist"})
            QFile::copy(get_asset(QStringLiteral("misc/") + name), assets.filePath(QStringLiteral("misc/") + name));
        const QString script = assets.filePath("misc/corvantis-updater.sh");
        QFile::copy(MAC_UPDATER_PATH(), script);
        // Starts from mode 0640, so that the owner's execute bit in the copy can only come from
        // the load.
        QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        qputenv("CORVANTIS_ASSETS_DIR", assets.path().toLocal8Bit());

        QVERIFY(load_scripts().ok());
        const QFileDevice::Permissions permissions = QFileInfo(MAC_UPDATER_DEST_PATH()).permissions();
        QVERIFY(permissions.testFlag(QFileDevice::ExeOwner));
        QVERIFY(permissions.testFlag(QFileDevice::ReadOwner));
        QVERIFY(permissions.testFlag(QFileDevice::WriteOwner));
        // From 0640 the copy should become 0740; execute for group or others would mean that too
        // much was added.
        QVERIFY(!permissions.testFlag(QFileDevice::ExeGroup));
        QVERIFY(!permissions.testFlag(QFileDevice::ExeOther));
    }

    void mac_load_twice_replaces_everything()
    {
        use_platform("darwin");
        QVERIFY(load_scripts().ok());
        QVERIFY(load_scripts().ok());
        QCOMPARE(runner_->commands(), expected_mac_load() + expected_mac_load());
        // Exact lists, so a temporary or second copy left by the repeated load would fail here.
        QCOMPARE(files_in(LAUNCH_AGENTS_PATH()), (QStringList{"com.corvantis.plist", "com.corvantis.updater.plist"}));
        QCOMPARE(files_in(HOME_PATH()), QStringList{"corvantis-updater.sh"});
    }

    void mac_unload_unloads_and_deletes_every_copy()
    {
        use_platform("darwin");
        QVERIFY(load_scripts().ok());
        runner_->clear();
        test::StandardOutputCapture output;
        unload_scripts();
        QCOMPARE(output.text(), QByteArray());
        // Unloaded in the reverse order of the load, the updater before the keep-alive agent.
        QCOMPARE(runner_->commands(),
                 (QList<QStringList>{{"launchctl", "unload", UPDATER_PLIST_DEST_PATH()},
                                     {"launchctl", "unload", KEEP_ALIVE_PLIST_DEST_PATH()}}));
        QVERIFY(files_in(LAUNCH_AGENTS_PATH()).isEmpty());
        QVERIFY(files_in(HOME_PATH()).isEmpty());
    }

    void mac_unload_without_copies_names_the_first_missing_file_of_each_step()
    {
        use_platform("darwin");
        test::StandardOutputCapture output;
        unload_scripts();
        // There are two steps, one for each agent. The updater step also covers the script but
        // stops at its first missing file, so the script is not named.
        QCOMPARE(QString::fromLocal8Bit(output.text()),
                 "File '" + UPDATER_PLIST_DEST_PATH() + "' not found.\nFile '" + KEEP_ALIVE_PLIST_DEST_PATH()
                     + "' not found.\n");
    }

    void mac_unload_keeps_the_script_when_its_agent_is_missing()
    {
        use_platform("darwin");
        QVERIFY(load_scripts().ok());
        QVERIFY(QFile::remove(UPDATER_PLIST_DEST_PATH()));
        test::StandardOutputCapture output;
        unload_scripts();
        QCOMPARE(QString::fromLocal8Bit(output.text()), "File '" + UPDATER_PLIST_DEST_PATH() + "' not found.\n");
        // With its property list missing, the updater step ends before it gets to the script. The
        // keep-alive step still runs, as the next check shows.
        QVERIFY(QFileInfo::exists(MAC_UPDATER_DEST_PATH()));
        QVERIFY(!QFileInfo::exists(KEEP_ALIVE_PLIST_DEST_PATH()));
    }

    void mac_unload_names_the_agent_when_the_script_is_missing()
    {
        use_platform("darwin");
        QVERIFY(load_scripts().ok());
        QVERIFY(QFile::remove(MAC_UPDATER_DEST_PATH()));
        test::StandardOutputCapture output;
        unload_scripts();
        // The message names the property list although the script is what was removed, and the
        // list itself is deleted all the same.
        QCOMPARE(QString::fromLocal8Bit(output.text()), "File '" + UPDATER_PLIST_DEST_PATH() + "' not found.\n");
        QVERIFY(!QFileInfo::exists(UPDATER_PLIST_DEST_PATH()));
    }

    void unload_reports_other_failures_and_raises_nothing()
    {
        use_platform("darwin");
        // A folder with the name of the file can be neither removed as a file nor called missing,
        // which leads to the general error message.
        QVERIFY(QDir().mkpath(KEEP_ALIVE_PLIST_DEST_PATH()));
        QVERIFY(QDir().mkpath(UPDATER_PLIST_DEST_PATH()));
        test::StandardOutputCapture output;
        unload_scripts();
        const QString said = QString::fromLocal8Bit(output.text());
        // One message for each step: the first failure does not stop the second.
        QCOMPARE(said.count("Error occurred while deleting the file: "), 2);
        QVERIFY(QFileInfo(KEEP_ALIVE_PLIST_DEST_PATH()).isDir());
    }

    void unload_reports_a_refused_deletion()
    {
        // Permission bits do not hold back the superuser, so the deletions would succeed.
        if (::geteuid() == 0)
            QSKIP("the superuser may delete anything");
        use_platform("darwin");
        QVERIFY(load_scripts().ok());
        // Removing a file needs write permission on its folder, so taking that away makes both
        // deletions fail.
        QFile::setPermissions(LAUNCH_AGENTS_PATH(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        test::StandardOutputCapture output;
        unload_scripts();
        // Given back before the checks, because a failed check returns at once and the temporary
        // home could not be deleted.
        QFile::setPermissions(LAUNCH_AGENTS_PATH(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(QString::fromLocal8Bit(output.text()),
                 "Permission denied to delete the file '" + UPDATER_PLIST_DEST_PATH()
                     + "'.\nPermission denied to delete the file '" + KEEP_ALIVE_PLIST_DEST_PATH() + "'.\n");
        // The updater step ended at its property list, so the script was not touched.
        QVERIFY(QFileInfo::exists(MAC_UPDATER_DEST_PATH()));
    }

    void linux_touches_nothing_of_the_other_systems()
    {
        use_linux("running\n");
        test::StandardOutputCapture output;
        QVERIFY(load_scripts().ok());
        unload_scripts();
        // The unload finds everything the load wrote and so prints nothing.
        QCOMPARE(output.text(), QByteArray());
        QVERIFY(runner_->registry_writes().isEmpty());
        QVERIFY(runner_->detached_commands().isEmpty());
        for (const QStringList& command : runner_->commands())
            QCOMPARE(command.mid(0, 2), (QStringList{"systemctl", "--user"}));
        // use_linux makes neither folder, so one that exists now would come from the load or the
        // unload.
        QVERIFY(!QFileInfo::exists(HOME_PATH()));
        QVERIFY(!QFileInfo::exists(LAUNCH_AGENTS_PATH()));
    }

    void linux_start_entries_quote_the_program_path_data()
    {
        // One program path and its spelling in four places, each with its own rules: Exec and
        // TryExec in the desktop entry, ExecStart and the file condition in the service unit.
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("exec_start");
        QTest::addColumn<QString>("try_exec");
        QTest::addColumn<QString>("condition_path");
        QTest::newRow("plain") << "/usr/bin/corvantis"
                               << R"("/usr/bin/corvantis")"
                               << R"("/usr/bin/corvantis")"
                               << "/usr/bin/corvantis"
                               << "/usr/bin/corvantis";
        // The percent sign is doubled in three places, but TryExec takes it as it is. Exec and
        // ExecStart also put the path in quotes because of its spaces.
        QTest::newRow("spaces and a percent sign") << "/opt/My Apps/100% sure/corvantis"
                                                   << R"("/opt/My Apps/100%% sure/corvantis")"
                                                   << R"("/opt/My Apps/100%% sure/corvantis")"
                                                   << "/opt/My Apps/100% sure/corvantis"
                                                   << "/opt/My Apps/100%% sure/corvantis";
        // Exec is escaped twice: a quote becomes \" for the quoting and then \\" for the desktop
        // file, and a backslash grows to four. ExecStart escapes quotes and backslashes once,
        // doubles the dollar sign and leaves backticks alone. TryExec only doubles the backslash,
        // and the condition keeps the path as it is.
        QTest::newRow("quote, backtick, dollar, backslash") << R"(/opt/a "b" `c` $d \e/corvantis)"
                                                            << R"("/opt/a \\"b\\" \\`c\\` \\$d \\\\e/corvantis")"
                                                            << "\"/opt/a \\\"b\\\" `c` $$d \\\\e/corvantis\""
                                                            << R"(/opt/a "b" `c` $d \\e/corvantis)"
                                                            << R"(/opt/a "b" `c` $d \e/corvantis)";
    }
    void linux_start_entries_quote_the_program_path()
    {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        QFETCH(QString, exec_start);
        QFETCH(QString, try_exec);
        QFETCH(QString, condition_path);
        use_linux("running\n");
        set_running_executable(executable);
        QVERIFY(load_scripts().ok());

        const QString options = QStringLiteral(" --open-minimized --no-reload-scripts");
        // The whole file is compared, so an added line or a changed order fails as well.
        QCOMPARE(QString::fromUtf8(file_content(AUTOSTART_ENTRY_DEST_PATH())),
                 "[Desktop Entry]\nType=Application\nName=Corvantis\nComment=Keeps this computer backed up\n"
                 "Exec="
                     + exec + options + "\nTryExec=" + try_exec + "\nIcon=" + LOGO_PATH()
                     + "\nTerminal=false\nStartupNotify=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n");
        // With the leading bar, one of the two display variables is enough for the start to go
        // ahead.
        QCOMPARE(QString::fromUtf8(file_content(KEEP_ALIVE_SERVICE_DEST_PATH())),
                 "[Unit]\nDescription=Corvantis keep-alive start\nConditionEnvironment=|DISPLAY\n"
                 "ConditionEnvironment=|WAYLAND_DISPLAY\nConditionFileIsExecutable="
                     + condition_path + "\n\n[Service]\nType=exec\nExecStart=/usr/bin/env " + exec_start + options
                     + "\nKillMode=process\n");
        QCOMPARE(file_content(KEEP_ALIVE_TIMER_DEST_PATH()),
                 QByteArray("[Unit]\nDescription=Start Corvantis every hour unless it is running\n\n"
                            "[Timer]\nOnCalendar=hourly\n\n[Install]\nWantedBy=timers.target\n"));
        QCOMPARE(runner_->commands(), expected_linux_load(true));
    }

    void linux_registers_the_hourly_timer_only_with_a_user_manager_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<bool>("timer");
        // A manager that is running, degraded or still starting gets the timer. One that is
        // offline or stopping does not, nor does a missing answer, which arrives as empty text.
        QTest::newRow("running") << QByteArray("running\n") << true;
        QTest::newRow("degraded by a failed unit") << QByteArray("degraded\n") << true;
        QTest::newRow("still starting") << QByteArray("starting\n") << true;
        QTest::newRow("offline") << QByteArray("offline\n") << false;
        QTest::newRow("no bus to reach it") << QByteArray() << false;
        QTest::newRow("stopping") << QByteArray("stopping\n") << false;
    }
    void linux_registers_the_hourly_timer_only_with_a_user_manager()
    {
        QFETCH(QByteArray, state);
        QFETCH(bool, timer);
        use_linux(state);
        QVERIFY(load_scripts().ok());
        // The autostart entry is written whatever the user manager answers.
        QVERIFY(QFileInfo::exists(AUTOSTART_ENTRY_DEST_PATH()));
        QCOMPARE(runner_->commands(), expected_linux_load(timer));
        QCOMPARE(QFileInfo::exists(KEEP_ALIVE_SERVICE_DEST_PATH()), timer);
        QCOMPARE(QFileInfo::exists(KEEP_ALIVE_TIMER_DEST_PATH()), timer);
        // Without the timer not even the folder for the units is made.
        if (!timer)
            QVERIFY(!QFileInfo::exists(SYSTEMD_USER_UNITS_PATH()));
    }

    void linux_entries_follow_xdg_config_home_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("used");
        QTest::newRow("absolute") << "/xdg config" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative, ignored") << "xdg config" << false;
    }
    void linux_entries_follow_xdg_config_home()
    {
        QFETCH(QString, configured);
        QFETCH(bool, used);
        // The absolute row is moved below the temporary home: "/xdg config" becomes the home's
        // path followed by "/xdg config". The other two rows are passed on as they are.
        const QString value = configured.startsWith('/') ? home_->path() + configured : configured;
        qputenv("XDG_CONFIG_HOME", value.toLocal8Bit());
        // An empty or relative value must be ignored in favour of .config in the home.
        const QString base = used ? value : home_->path() + "/.config";
        use_linux("running\n");
        QVERIFY(load_scripts().ok());
        QCOMPARE(files_in(base + "/autostart"), QStringList{"corvantis.desktop"});
        QCOMPARE(files_in(base + "/systemd/user"),
                 (QStringList{"corvantis-keepalive.service", "corvantis-keepalive.timer"}));
    }

    void linux_load_twice_leaves_one_of_each()
    {
        use_linux("running\n");
        QVERIFY(load_scripts().ok());
        QVERIFY(load_scripts().ok());
        QCOMPARE(runner_->commands(), expected_linux_load(true) + expected_linux_load(true));
        QCOMPARE(files_in(QFileInfo(AUTOSTART_ENTRY_DEST_PATH()).absolutePath()), QStringList{"corvantis.desktop"});
        QCOMPARE(files_in(SYSTEMD_USER_UNITS_PATH()),
                 (QStringList{"corvantis-keepalive.service", "corvantis-keepalive.timer"}));
    }

    void linux_unload_removes_what_the_load_left_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QList<QStringList>>("commands");
        // The timer is disabled while its unit file is still known; systemd reloads its units
        // afterwards.
        QTest::newRow("with the timer") << QByteArray("running\n")
                                        << QList<QStringList>{
                                               {"systemctl", "--user", "disable", "--now", "corvantis-keepalive.timer"},
                                               {"systemctl", "--user", "daemon-reload"}};
        // No units were written, so the unload has no reason to call systemctl.
        QTest::newRow("autostart entry only") << QByteArray("offline\n") << QList<QStringList>();
    }
    void linux_unload_removes_what_the_load_left()
    {
        QFETCH(QByteArray, state);
        QFETCH(QList<QStringList>, commands);
        use_linux(state);
        QVERIFY(load_scripts().ok());
        // Drops the commands of the load, so that the comparison sees those of the unload alone.
        runner_->clear();
        test::StandardOutputCapture output;
        unload_scripts();
        QCOMPARE(output.text(), QByteArray());
        QCOMPARE(runner_->commands(), commands);
        QVERIFY(files_in(QFileInfo(AUTOSTART_ENTRY_DEST_PATH()).absolutePath()).isEmpty());
        QVERIFY(files_in(SYSTEMD_USER_UNITS_PATH()).isEmpty());
    }

    void linux_unload_with_nothing_there_names_the_entry_and_creates_nothing()
    {
        use_linux("running\n");
        test::StandardOutputCapture output;
        unload_scripts();
        // Only the autostart entry is reported as missing; absent units are passed over in
        // silence.
        QCOMPARE(QString::fromLocal8Bit(output.text()), "File '" + AUTOSTART_ENTRY_DEST_PATH() + "' not found.\n");
        QVERIFY(runner_->commands().isEmpty());
        QVERIFY(!QFileInfo::exists(XDG_CONFIG_PATH()));
    }

    void linux_unwritable_place_fails_the_load_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QList<QStringList>>("commands");
        // The entry is written before the user manager is asked. A blocked entry therefore leaves
        // no command at all, while blocked units leave this one question and neither reload nor
        // enable.
        const QList<QStringList> asked{{"systemctl", "--user", "is-system-running"}};
        QTest::newRow("a file where the autostart folder goes") << "autostart" << false << QList<QStringList>();
        QTest::newRow("a folder where the entry goes") << "autostart/corvantis.desktop" << true << QList<QStringList>();
        QTest::newRow("a file where the units folder goes") << "systemd/user" << false << asked;
        QTest::newRow("a folder where the timer goes") << "systemd/user/corvantis-keepalive.timer" << true << asked;
    }
    void linux_unwritable_place_fails_the_load()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, folder);
        QFETCH(QList<QStringList>, commands);
        use_linux("running\n");
        const QString path = XDG_CONFIG_PATH() + '/' + blocked;
        // For a blocking folder the path itself is made, which no file can replace; for a blocking
        // file only the folder above it, and the empty file follows.
        QVERIFY(QDir().mkpath(folder ? path : QFileInfo(path).absolutePath()));
        if (!folder) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const Result result = load_scripts();
        QVERIFY(!result.ok());
        // The error must name the very path that was blocked.
        QVERIFY2(result.error().contains(path), qPrintable(result.error()));
        QCOMPARE(runner_->commands(), commands);
    }

    void linux_written_autostart_entry_passes_desktop_file_validate()
    {
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed");
        // The offline answer keeps the units out of this test, which is about the desktop entry
        // alone.
        use_linux("offline\n");
        set_running_executable(R"(/opt/My Apps/100% "sure" $now/corvantis)");
        QVERIFY(load_scripts().ok());
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {AUTOSTART_ENTRY_DEST_PATH()});
        QVERIFY(validate.waitForFinished(60000));
        // Warnings are printed as well, so even a successful run must print nothing.
        QCOMPARE(validate.readAll(), QByteArray());
        QCOMPARE(validate.exitCode(), 0);
    }

    void linux_autostart_entry_starts_the_program_through_glib()
    {
        const QString gio = QStandardPaths::findExecutable("gio");
        if (gio.isEmpty())
            QSKIP("gio is not installed");
        // GLib looks the program up before it turns "%%" back into "%", so this path holds every
        // other character that needs care.
        const QString folder = home_->path() + R"(/My Apps/"quoted" `tick` $HOME \slash)";
        const QString arguments_file = home_->path() + "/arguments.txt";
        // A program that really exists under this difficult path, so the launch shows whether the
        // quoting can be read back.
        const QString executable = write_argument_recorder(folder, arguments_file);
        use_linux("offline\n");
        set_running_executable(executable);
        QVERIFY(load_scripts().ok());
        QProcess launch;
        launch.start(gio, {"launch", AUTOSTART_ENTRY_DEST_PATH()});
        QVERIFY(launch.waitForFinished(60000));
        QCOMPARE(launch.exitCode(), 0);
        // gio may return before the program has written its arguments, so the file is polled. As
        // it is moved into place when complete, any content is the full content.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(arguments_file).size() > 0, 60000);
        // The first line is the path the program was started by, which proves that it came through
        // the quoting unchanged.
        QCOMPARE(QString::fromUtf8(file_content(arguments_file)),
                 executable + "\n--open-minimized\n--no-reload-scripts\n");
    }

    void linux_written_units_pass_systemd_analyze_verify()
    {
        const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
        if (analyze.isEmpty())
            QSKIP("systemd-analyze is not installed");
        // systemd takes the units as written, whatever the program path holds.
        const QString folder = home_->path() + R"(/My Apps/100% "sure" $HOME \slash)";
        // The executable has to exist, since the check also looks at the program that the service
        // starts.
        const QString executable = write_argument_recorder(folder, home_->path() + "/arguments.txt");
        use_linux("running\n");
        set_running_executable(executable);
        QVERIFY(load_scripts().ok());
        QProcess verify;
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(analyze, {"verify", KEEP_ALIVE_SERVICE_DEST_PATH(), KEEP_ALIVE_TIMER_DEST_PATH()});
        QVERIFY(verify.waitForFinished(60000));
        QCOMPARE(verify.readAll(), QByteArray());
        QCOMPARE(verify.exitCode(), 0);
    }

    void make_executable_adds_only_the_owner_bit()
    {
        test::TempHome home;
        const QString path = QDir(home.path()).filePath(QStringLiteral("script.sh"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Mode 0640, without an execute bit for anyone.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QVERIFY(make_executable(path));
        // Qt also reports what the current user may do, which repeats other bits and depends on
        // who runs the test, so those bits are masked out. What remains must be 0740.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup);
    }
};

QTEST_GUILESS_MAIN(TestStartupRegistration)
#include "tst_startupregistration.moc"
