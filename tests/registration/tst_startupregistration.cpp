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
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvantis;
using test::RecordingCommandRunner;

namespace {

const QString RUN_VALUE
    = QStringLiteral(R"("C:\Program Files (x86)\corvantis\corvantis-win32.exe" --open-minimized --no-reload-scripts)");
const QString TASK_RUN
    = QStringLiteral(R"("C:/Program Files (x86)/corvantis/corvantis-win32.exe" --open-minimized --no-reload-scripts)");

const QByteArray QUERIED_TASK
    = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Task>\n  <Settings>\n"
                     "    <DisallowStartIfOnBatteries>true</DisallowStartIfOnBatteries>\n"
                     "    <StopIfGoingOnBatteries>true</StopIfGoingOnBatteries>\n  </Settings>\n"
                     "  <Author>Zoë</Author>\n"
                     "  <Other><DisallowStartIfOnBatteries>true</DisallowStartIfOnBatteries></Other>\n</Task>\n")
          .toUtf8();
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

QByteArray file_content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList files_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// What a definition file looked like at the moment schtasks was asked to register it.
struct SeenDefinition {
    QString path;
    QByteArray content;
    unsigned file_mode = 0;
    unsigned folder_mode = 0;
};

unsigned mode_of(const QString& path)
{
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

QString unix_form(QString windows_path)
{
    return windows_path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

}  // namespace

class TestStartupRegistration : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> home_;
    std::optional<test::ScopedPlatformIdentity> identity_;
    std::unique_ptr<RecordingCommandRunner> runner_;
    QList<SeenDefinition> seen_;

    void watch_definitions()
    {
        runner_->on_run([this](const QStringList& command) {
            if (command.mid(0, 3) != QStringList{"schtasks", "/create", "/xml"})
                return;
            const QString path = unix_form(command.value(3));
            seen_ << SeenDefinition{path, file_content(path), mode_of(path), mode_of(QFileInfo(path).absolutePath())};
        });
    }

    // The recorded commands with each temporary definition path replaced by "<task.xml>".
    QList<QStringList> commands_with_placeholders() const
    {
        QList<QStringList> commands = runner_->commands();
        for (QStringList& command : commands) {
            if (command.mid(0, 3) == QStringList{"schtasks", "/create", "/xml"})
                command[3] = QStringLiteral("<task.xml>");
        }
        return commands;
    }

    QString windows_updater_copy() const { return WIN_UPDATER_DEST_PATH().replace('/', '\\'); }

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

    QList<QStringList> expected_mac_load() const
    {
        return {
            {"launchctl", "unload", KEEP_ALIVE_PLIST_DEST_PATH()},
            {"launchctl", "load", KEEP_ALIVE_PLIST_DEST_PATH()},
            {"launchctl", "unload", UPDATER_PLIST_DEST_PATH()},
            {"launchctl", "load", UPDATER_PLIST_DEST_PATH()},
        };
    }

    void use_platform(const QString& platform)
    {
        identity_.emplace(platform);
        QDir().mkpath(HOME_PATH());
        QDir().mkpath(LAUNCH_AGENTS_PATH());
    }

private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        qputenv("USERPROFILE", home_->path().toLocal8Bit());
        runner_ = std::make_unique<RecordingCommandRunner>();
        runner_->answer({"schtasks", "/query"}, QUERIED_TASK);
        seen_.clear();
    }
    void cleanup()
    {
        runner_.reset();
        home_.reset();
        qunsetenv("USERPROFILE");
        qunsetenv("CORVANTIS_ASSETS_DIR");
        identity_.reset();
    }

    void windows_load_registers_run_value_and_both_tasks()
    {
        use_platform("win32");
        watch_definitions();
        QVERIFY(load_scripts().ok);

        QCOMPARE(runner_->registry_writes(),
                 (QList<RecordingCommandRunner::RegistryWrite>{
                     {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Corvantis", RUN_VALUE}}));
        QCOMPARE(commands_with_placeholders(), expected_windows_load());
        QCOMPARE(file_content(WIN_UPDATER_DEST_PATH()), file_content(WIN_UPDATER_PATH()));
        QVERIFY(!file_content(WIN_UPDATER_DEST_PATH()).isEmpty());
    }

    void windows_task_definition_is_edited_in_a_private_temporary_file()
    {
        use_platform("win32");
        watch_definitions();
        QVERIFY(load_scripts().ok);

        QCOMPARE(seen_.size(), 2);
        for (const SeenDefinition& definition : seen_) {
            QVERIFY(definition.path.endsWith("/task.xml"));
            QCOMPARE(definition.content, EDITED_TASK);
            QCOMPARE(definition.file_mode, 0600u);
            QCOMPARE(definition.folder_mode, 0700u);
            QVERIFY(!QFileInfo::exists(definition.path));
            QVERIFY(!QFileInfo::exists(QFileInfo(definition.path).absolutePath()));
        }
        QVERIFY(seen_[0].path != seen_[1].path);
    }

    void windows_load_twice_replaces_everything()
    {
        use_platform("win32");
        QVERIFY(load_scripts().ok);
        QVERIFY(load_scripts().ok);
        QCOMPARE(commands_with_placeholders(), expected_windows_load() + expected_windows_load());
        for (const QStringList& command : runner_->commands()) {
            if (command.value(1) == QLatin1String("/create"))
                QVERIFY(command.contains("/f"));
        }
        QCOMPARE(runner_->registry().size(), 1);
        QCOMPARE(files_in(HOME_PATH()), QStringList{"corvantis-updater.exe"});
    }

    void windows_registry_refusal_stops_the_load()
    {
        use_platform("win32");
        runner_->refuse_registry_writes();
        const RegistrationResult result = load_scripts();
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains("Corvantis"));
        QVERIFY(runner_->commands().isEmpty());
    }

    void windows_task_definition_that_is_not_utf8_fails_the_load()
    {
        use_platform("win32");
        runner_.reset();
        runner_ = std::make_unique<RecordingCommandRunner>();
        runner_->answer({"schtasks", "/query"}, QByteArray("<Task>\xff\xfe</Task>"));
        const RegistrationResult result = load_scripts();
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains("com.corvantis"));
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
        qputenv("CORVANTIS_ASSETS_DIR", empty_assets.path().toLocal8Bit());
        const RegistrationResult result = load_scripts();
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(empty_assets.path()), qPrintable(result.error));
    }

    void windows_unload_removes_both_tasks_and_the_copy_but_keeps_the_run_value()
    {
        use_platform("win32");
        QVERIFY(load_scripts().ok);
        runner_->clear();
        test::StandardOutputCapture output;
        unload_scripts();
        QCOMPARE(output.text(), QByteArray());
        QCOMPARE(runner_->commands(),
                 (QList<QStringList>{{"schtasks", "/delete", "/tn", "com.corvantis.updater", "/f"},
                                     {"schtasks", "/delete", "/tn", "com.corvantis", "/f"}}));
        QVERIFY(!QFileInfo::exists(WIN_UPDATER_DEST_PATH()));
        QVERIFY(runner_->registry_writes().isEmpty());
        QCOMPARE(runner_->registry().size(), 1);
    }

    void windows_unload_without_the_copy_says_so()
    {
        use_platform("win32");
        test::StandardOutputCapture output;
        unload_scripts();
        QCOMPARE(QString::fromLocal8Bit(output.text()), "File '" + windows_updater_copy() + "' not found.\n");
        QCOMPARE(runner_->commands().size(), 2);
    }

    void mac_load_copies_and_loads_both_agents()
    {
        use_platform("darwin");
        QVERIFY(load_scripts().ok);
        QCOMPARE(runner_->commands(), expected_mac_load());
        QVERIFY(runner_->registry_writes().isEmpty());
        QCOMPARE(file_content(KEEP_ALIVE_PLIST_DEST_PATH()), file_content(KEEP_ALIVE_PLIST_PATH()));
        QCOMPARE(file_content(UPDATER_PLIST_DEST_PATH()), file_content(UPDATER_PLIST_PATH()));
        QCOMPARE(file_content(MAC_UPDATER_DEST_PATH()), file_content(MAC_UPDATER_PATH()));
        QVERIFY(!file_content(KEEP_ALIVE_PLIST_DEST_PATH()).isEmpty());
        QVERIFY(QFileInfo(MAC_UPDATER_DEST_PATH()).permissions().testFlag(QFileDevice::ExeOwner));
        QVERIFY(!QFileInfo(KEEP_ALIVE_PLIST_DEST_PATH()).permissions().testFlag(QFileDevice::ExeOwner));
    }

    void mac_updater_copy_gains_owner_execute_and_keeps_other_bits()
    {
        use_platform("darwin");
        QTemporaryDir assets;
        QDir().mkpath(assets.filePath("misc"));
        for (const char* name : {"com.corvantis.plist", "com.corvantis.updater.plist"})
            QFile::copy(get_asset(QStringLiteral("misc/") + name), assets.filePath(QStringLiteral("misc/") + name));
        const QString script = assets.filePath("misc/corvantis-updater.sh");
        QFile::copy(MAC_UPDATER_PATH(), script);
        QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        qputenv("CORVANTIS_ASSETS_DIR", assets.path().toLocal8Bit());

        QVERIFY(load_scripts().ok);
        const QFileDevice::Permissions permissions = QFileInfo(MAC_UPDATER_DEST_PATH()).permissions();
        QVERIFY(permissions.testFlag(QFileDevice::ExeOwner));
        QVERIFY(permissions.testFlag(QFileDevice::ReadOwner));
        QVERIFY(permissions.testFlag(QFileDevice::WriteOwner));
        QVERIFY(!permissions.testFlag(QFileDevice::ExeGroup));
        QVERIFY(!permissions.testFlag(QFileDevice::ExeOther));
    }

    void mac_load_twice_replaces_everything()
    {
        use_platform("darwin");
        QVERIFY(load_scripts().ok);
        QVERIFY(load_scripts().ok);
        QCOMPARE(runner_->commands(), expected_mac_load() + expected_mac_load());
        QCOMPARE(files_in(LAUNCH_AGENTS_PATH()), (QStringList{"com.corvantis.plist", "com.corvantis.updater.plist"}));
        QCOMPARE(files_in(HOME_PATH()), QStringList{"corvantis-updater.sh"});
    }

    void mac_unload_unloads_and_deletes_every_copy()
    {
        use_platform("darwin");
        QVERIFY(load_scripts().ok);
        runner_->clear();
        test::StandardOutputCapture output;
        unload_scripts();
        QCOMPARE(output.text(), QByteArray());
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
        QCOMPARE(QString::fromLocal8Bit(output.text()),
                 "File '" + UPDATER_PLIST_DEST_PATH() + "' not found.\nFile '" + KEEP_ALIVE_PLIST_DEST_PATH()
                     + "' not found.\n");
    }

    void mac_unload_keeps_the_script_when_its_agent_is_missing()
    {
        use_platform("darwin");
        QVERIFY(load_scripts().ok);
        QVERIFY(QFile::remove(UPDATER_PLIST_DEST_PATH()));
        test::StandardOutputCapture output;
        unload_scripts();
        QCOMPARE(QString::fromLocal8Bit(output.text()), "File '" + UPDATER_PLIST_DEST_PATH() + "' not found.\n");
        QVERIFY(QFileInfo::exists(MAC_UPDATER_DEST_PATH()));
        QVERIFY(!QFileInfo::exists(KEEP_ALIVE_PLIST_DEST_PATH()));
    }

    void mac_unload_names_the_agent_when_the_script_is_missing()
    {
        use_platform("darwin");
        QVERIFY(load_scripts().ok);
        QVERIFY(QFile::remove(MAC_UPDATER_DEST_PATH()));
        test::StandardOutputCapture output;
        unload_scripts();
        QCOMPARE(QString::fromLocal8Bit(output.text()), "File '" + UPDATER_PLIST_DEST_PATH() + "' not found.\n");
        QVERIFY(!QFileInfo::exists(UPDATER_PLIST_DEST_PATH()));
    }

    void unload_reports_other_failures_and_raises_nothing()
    {
        use_platform("darwin");
        QVERIFY(QDir().mkpath(KEEP_ALIVE_PLIST_DEST_PATH()));
        QVERIFY(QDir().mkpath(UPDATER_PLIST_DEST_PATH()));
        test::StandardOutputCapture output;
        unload_scripts();
        const QString said = QString::fromLocal8Bit(output.text());
        QCOMPARE(said.count("Error occurred while deleting the file: "), 2);
        QVERIFY(QFileInfo(KEEP_ALIVE_PLIST_DEST_PATH()).isDir());
    }

    void unload_reports_a_refused_deletion()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser may delete anything");
        use_platform("darwin");
        QVERIFY(load_scripts().ok);
        QFile::setPermissions(LAUNCH_AGENTS_PATH(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        test::StandardOutputCapture output;
        unload_scripts();
        QFile::setPermissions(LAUNCH_AGENTS_PATH(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(QString::fromLocal8Bit(output.text()),
                 "Permission denied to delete the file '" + UPDATER_PLIST_DEST_PATH()
                     + "'.\nPermission denied to delete the file '" + KEEP_ALIVE_PLIST_DEST_PATH() + "'.\n");
        QVERIFY(QFileInfo::exists(MAC_UPDATER_DEST_PATH()));
    }

    void other_systems_change_nothing()
    {
        identity_.emplace("linux");
        test::StandardOutputCapture output;
        QVERIFY(load_scripts().ok);
        unload_scripts();
        QCOMPARE(output.text(), QByteArray());
        QVERIFY(runner_->commands().isEmpty());
        QVERIFY(runner_->registry_writes().isEmpty());
        QVERIFY(!QFileInfo::exists(HOME_PATH()));
        QVERIFY(!QFileInfo::exists(LAUNCH_AGENTS_PATH()));
    }

    void make_executable_adds_only_the_owner_bit()
    {
        test::TempHome home;
        const QString path = QDir(home.path()).filePath(QStringLiteral("script.sh"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QVERIFY(make_executable(path));
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup);
    }
};

QTEST_GUILESS_MAIN(TestStartupRegistration)
#include "tst_startupregistration.moc"
