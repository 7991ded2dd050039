/*
 * Starts the built program as a separate process in a fresh temporary home and judges it from
 * outside: by exit code, output, files left in the home and today's log. Starts that should end by
 * themselves go through run_program; those that must reach their event loop or a dialog are ended
 * by a signal through run_until or end_running. The starts of one test share one log, so line
 * counts add up over them and a wait for a second start must ask for the second occurrence. The
 * tests steer the guard against double starts by writing the heartbeat file themselves, before or
 * while a program runs.
 */
#include "core/paths.h"
#include "initializedclient.h"
#include "recordingendpoint.h"
#include "temphome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

using namespace corvantis;

namespace {

struct Finished {
    // Stays -1 when the program did not finish in time or could not be started; no test expects
    // -1, so a hang shows as a failed comparison.
    int exit_code = -1;
    QString standard_output;
    QString standard_error;
};

// Blocks until the program ends by itself, for 30 seconds at most. Use it for starts that are
// turned away, print help or fail; one that enters its event loop would be killed here and come
// back as a default Finished.
Finished run_program(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(CORVANTIS_TEST_PROGRAM), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Collects the killed process, so that the QProcess is not destroyed while it still runs.
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The log's lines without their time stamps.
QStringList log_messages()
{
    QStringList messages;
    // Drops the first two fields between spaces and keeps the rest, level included: "DAY TIME INFO
    // Application started." becomes "INFO Application started.".
    for (const QString& line : test::todays_log().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        messages << line.section(QLatin1Char(' '), 2);
    return messages;
}

// The log's lines in order, keeping only those in `wanted`.
QStringList log_messages_among(const QStringList& wanted)
{
    QStringList kept;
    for (const QString& message : log_messages()) {
        // The log decides the order and repeats are kept. Comparing the result with the wanted
        // list therefore checks both the sequence and that each line occurs once.
        if (wanted.contains(message))
            kept << message;
    }
    return kept;
}

// Starts the program, waits until the log holds the line `mark` `times` times, then ends it as a
// service manager would.
int run_until(const QStringList& arguments, const QString& mark, int times = 1)
{
    QProcess program;
    program.start(QStringLiteral(CORVANTIS_TEST_PROGRAM), arguments);
    // The negative results tell failures apart: -1 for no start, -2 for no end within 60 seconds
    // of the signal, -3 for a mark that did not appear or a crash.
    if (!program.waitForStarted())
        return -1;
    // Counts over the whole log, earlier starts of the same test included. Callers pass the mark
    // with its closing line break, so a half-written line does not count.
    const bool reached = QTest::qWaitFor([&mark, times] { return test::todays_log().count(mark) >= times; }, 30000);
    // Sent even when the mark was not reached, so that the process does not outlive the call.
    program.terminate();
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return -2;
    }
    return reached && program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -3;
}

// Puts a time in seconds since the epoch where the program keeps its own heartbeat, with three
// decimals: 1000.5 is stored as "1000.500". The folder is made first because some tests call this
// before the program has ever run in the home.
void write_heartbeat(double seconds)
{
    QDir().mkpath(HOME_PATH());
    QFile heartbeat(HEARTBEAT_PATH());
    if (heartbeat.open(QIODevice::WriteOnly | QIODevice::Truncate))
        heartbeat.write(QByteArray::number(seconds, 'f', 3));
}

// A negative argument gives a time in the past. Dividing by 1000.0 rather than 1000 keeps the
// milliseconds.
double seconds_from_now(double seconds)
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 + seconds;
}

// The heartbeat of an instance that runs: rewritten with the time, again and again, while it lives.
class LiveHeartbeat {
public:
    LiveHeartbeat()
        : writer_([this] {
            while (!ended_) {
                // Writes before it sleeps, and the pause of 200 milliseconds stays far below the
                // two seconds for which a heartbeat counts.
                write_heartbeat(seconds_from_now(0));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        })
    {
    }
    ~LiveHeartbeat()
    {
        // The flag must be set before the join, or the loop would not end and the join would wait
        // for good. The join may take as long as one pause, and destroying a thread that was not
        // joined would end the test process.
        ended_ = true;
        writer_.join();
    }
    // The thread works through `this`, so the object has to stay where it was built.
    LiveHeartbeat(const LiveHeartbeat&) = delete;
    LiveHeartbeat& operator=(const LiveHeartbeat&) = delete;

private:
    // Declared before the thread because members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> ended_ = false;
    std::thread writer_;
};

// Starts the program minimised, as logon and the keep-alive do, and waits until it runs its event
// loop and has written its heartbeat.
bool start_running(QProcess& program)
{
    program.start(QStringLiteral(CORVANTIS_TEST_PROGRAM), {QStringLiteral("--open-minimized")});
    // Waits for both signs: the log line says the event loop is about to run, and the heartbeat
    // file is what a later start looks at.
    return program.waitForStarted()
        && QTest::qWaitFor(
               [] {
                   return test::todays_log().contains(QLatin1String(" INFO Before application.exec\n"))
                       && QFile::exists(HEARTBEAT_PATH());
               },
               30000);
}

// Ends the program as Quit does; its exit status, or -1 when it did not end.
int end_running(QProcess& program)
{
    // A program that has already ended gets no signal and just reports its status. This lets scope
    // guards call the function again after a test has ended the program itself.
    if (program.state() == QProcess::NotRunning)
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    program.terminate();
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// Compares whole messages without their time stamp, so the text must begin with the level, as in
// "INFO Application started.", and carry no line break.
int count_logged(const QString& message)
{
    return static_cast<int>(log_messages().count(message));
}

// Files as a save killed before its replacement leaves them, and look-alikes that are not such.
const QStringList interrupted_saves = {"config.ini.a1B2c3", "alice.ini.XyZ123", "currentstatus.txt.Qq0Zz9"};
// These must survive the clean-up. Their endings have five characters, or six with a hyphen among
// them, or six letters after a file name that is not in the list above.
const QStringList look_alikes = {"config.ini.12345", "notes.txt.ab-d12", "photo.jpg.abcdef"};

// A failed QVERIFY in here marks the test as failed but returns from this helper alone; the
// calling test goes on.
void place_files(const QStringList& names)
{
    QDir().mkpath(HOME_PATH());
    for (const QString& name : names) {
        QFile file(QDir(HOME_PATH()).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("auth_token = secret\n");
    }
}

// Keeps the order of `names`, so a result equal to the list passed in means that all the files are
// still there, and an empty one that all are gone.
QStringList present(const QStringList& names)
{
    QStringList found;
    for (const QString& name : names) {
        if (QFile::exists(QDir(HOME_PATH()).filePath(name)))
            found << name;
    }
    return found;
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // A new home for each test starts the log, the heartbeat and the configuration from nothing,
    // which the exact line counts rely on.
    void init() { home_ = std::make_unique<test::TempHome>(); }
    // Runs after the test function has returned, so its scope guards have ended their programs
    // before the home goes.
    void cleanup() { home_.reset(); }

    void help_prints_usage_and_succeeds()
    {
        const Finished run = run_program({"--help"});
        QCOMPARE(run.exit_code, 0);
        QVERIFY(run.standard_output.startsWith(
            QLatin1String("usage: corvantis [-h] [--open-minimized] [--no-reload-scripts]")));
    }

    void an_unknown_option_is_a_usage_error()
    {
        const Finished run = run_program({"--verbose"});
        QCOMPARE(run.exit_code, 2);
        QVERIFY(run.standard_error.contains(QLatin1String("unrecognized arguments: --verbose")));
        QVERIFY2(QFile::exists(CONFIG_PATH()), "core set-up runs before the command line is read");
    }

    void a_live_heartbeat_stops_the_second_start()
    {
        const LiveHeartbeat running_instance;
        place_files(interrupted_saves);

        // A shortened option is accepted for --open-minimized; an unknown one would give exit code
        // 2 instead of 0.
        const Finished run = run_program({"--open-min"});
        QCOMPARE(run.exit_code, 0);
        QVERIFY(test::todays_log().contains(QLatin1String(" INFO Application not started (already running).\n")));
        QVERIFY(!test::todays_log().contains(QLatin1String("Application started.")));
        QCOMPARE(present(interrupted_saves), interrupted_saves);  // the running instance may be saving
    }

    void a_start_removes_what_interrupted_saves_left()
    {
        // Without this configuration the start would stop at the login dialog and not reach its
        // event loop.
        QVERIFY(test::write_initialized_configuration());
        place_files(interrupted_saves + look_alikes);

        QCOMPARE(run_until({}, QStringLiteral(" INFO Before application.exec\n")), 0);
        QCOMPARE(present(interrupted_saves), QStringList());
        QCOMPARE(present(look_alikes), look_alikes);
        for (const QString& name : interrupted_saves) {
            // The log names each removed file with its full path, so the three removals are
            // checked one by one.
            const QString line = "INFO Removed what an interrupted save left: " + QDir(HOME_PATH()).filePath(name);
            QVERIFY2(log_messages().contains(line), qPrintable(line));
        }
    }

    void a_start_right_after_a_clean_end_goes_ahead()
    {
        QVERIFY(test::write_initialized_configuration());
        QProcess first;
        QVERIFY(start_running(first));
        QCOMPARE(end_running(first), 0);
        // What it left reads as nobody running to any guard, also to an older version's.
        QFile heartbeat(HEARTBEAT_PATH());
        QVERIFY(heartbeat.open(QIODevice::ReadOnly));
        bool parsed = false;
        const double stored = heartbeat.readAll().toDouble(&parsed);
        QVERIFY(parsed);
        // The program has only just ended, yet its stored time must lie two seconds back or more.
        // At 1000.0 a stored 998.0 passes, while a plain last beat of 999.9 would still count as a
        // live instance.
        QVERIFY(seconds_from_now(0) - stored >= 2.0);

        // At once, well within the two seconds in which its heartbeat would still count.
        QCOMPARE(run_until({"--open-minimized"}, QStringLiteral(" INFO Before application.exec\n"), 2), 0);
        QCOMPARE(count_logged(QStringLiteral("INFO Application started.")), 2);
        QCOMPARE(count_logged(QStringLiteral("INFO Application not started (already running).")), 0);
    }

    void a_start_after_the_clock_was_set_back_goes_ahead()
    {
        QVERIFY(test::write_initialized_configuration());
        // An instance ended, then the clock was put back an hour: its last heartbeat lies ahead.
        write_heartbeat(seconds_from_now(3600));

        // A heartbeat in the future with no process behind it must not block the start; the next
        // test has the same heartbeat with a process that lives.
        QCOMPARE(run_until({"--open-minimized"}, QStringLiteral(" INFO Before application.exec\n")), 0);
        QCOMPARE(count_logged(QStringLiteral("INFO Application not started (already running).")), 0);
    }

    void a_running_instance_still_stops_a_start_after_the_clock_was_set_back()
    {
        QVERIFY(test::write_initialized_configuration());
        QProcess first;
        QVERIFY(start_running(first));
        // Ends the program when a failed check returns early as well. It is declared after the
        // process, so it runs before the QProcess is destroyed.
        const auto ended = qScopeGuard([&first] { end_running(first); });
        // The clock is put back while it runs: for a moment its heartbeat lies an hour ahead.
        write_heartbeat(seconds_from_now(3600));

        const Finished second = run_program({"--open-minimized"});
        QCOMPARE(second.exit_code, 0);
        QCOMPARE(count_logged(QStringLiteral("INFO Application started.")), 1);
        QCOMPARE(count_logged(QStringLiteral("INFO Application not started (already running).")), 1);
        QCOMPARE(first.state(), QProcess::Running);
    }

    // The hourly start comes at wake, before the running instance has written its heartbeat again.
    void a_start_while_the_running_instance_sleeps_ends_and_leaves_it_reachable()
    {
        QVERIFY(test::write_initialized_configuration());
        QProcess first;
        QVERIFY(start_running(first));
        const auto ended = qScopeGuard([&first] { end_running(first); });
        {
            // Asleep for a minute: the process stands still and its heartbeat is old.
            ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);
            // A stopped process does not act on SIGTERM until it is continued. Leaving this inner
            // block wakes it before the outer guard or the test tries to end it.
            const auto woken = qScopeGuard([&first] { ::kill(static_cast<pid_t>(first.processId()), SIGCONT); });
            // Written after the stop, since a running program could replace the old time with the
            // current one.
            write_heartbeat(seconds_from_now(-60));
            place_files(interrupted_saves);

            const Finished hourly = run_program({"--open-minimized", "--no-reload-scripts"});
            QCOMPARE(hourly.exit_code, 0);
        }
        QCOMPARE(count_logged(QStringLiteral("INFO Application started.")), 1);
        QCOMPARE(count_logged(QStringLiteral("INFO Application not started (already running).")), 1);
        QCOMPARE(present(interrupted_saves), interrupted_saves);  // the running instance may be saving

        // The one that runs is still reached by a start from the launcher.
        QCOMPARE(run_program({}).exit_code, 0);
        // One request in all, although two starts were turned away: the hourly start with
        // --open-minimized ended without asking for the panel, and the plain one asked.
        QCOMPARE(count_logged(QStringLiteral("INFO Another start asked for the control panel.")), 1);
        QCOMPARE(count_logged(QStringLiteral("INFO The running instance shows its control panel.")), 1);
        QCOMPARE(end_running(first), 0);
    }

    void of_two_starts_at_once_one_runs_and_is_reachable()
    {
        QVERIFY(test::write_initialized_configuration());
        QProcess one;
        QProcess other;
        const auto ended = qScopeGuard([&] {
            end_running(one);
            end_running(other);
        });
        // Nothing is awaited between the two starts, so either may win; the test finds out
        // afterwards which one stayed.
        one.start(QStringLiteral(CORVANTIS_TEST_PROGRAM), {QStringLiteral("--open-minimized")});
        other.start(QStringLiteral(CORVANTIS_TEST_PROGRAM), {QStringLiteral("--open-minimized")});
        QVERIFY(one.waitForStarted() && other.waitForStarted());

        QVERIFY2(
            QTest::qWaitFor(
                [&] { return one.state() == QProcess::NotRunning || other.state() == QProcess::NotRunning; }, 60000),
            "both starts run");
        // Both references use the same condition and so name different processes. Had both ended,
        // `left` would be one of them and the check for a running process below would fail.
        QProcess& left = one.state() == QProcess::NotRunning ? other : one;
        QProcess& gone = one.state() == QProcess::NotRunning ? one : other;
        // It has ended already, so this sends no signal and only reads its exit code.
        QCOMPARE(end_running(gone), 0);
        QCOMPARE(count_logged(QStringLiteral("INFO Application not started (already running).")), 1);
        QCOMPARE(left.state(), QProcess::Running);

        QCOMPARE(run_program({}).exit_code, 0);
        QCOMPARE(count_logged(QStringLiteral("INFO The running instance shows its control panel.")), 1);
        QCOMPARE(end_running(left), 0);
    }

    // The first sign-in writes no heartbeat yet: a second start, from the launcher or the hourly
    // keep-alive, finds the first by its socket and ends, rather than opening a second sign-in.
    void a_start_during_the_first_sign_in_ends_and_brings_it_forward()
    {
        // No configuration is written here, which is what makes the program show its login dialog.
        QProcess first;
        first.start(QStringLiteral(CORVANTIS_TEST_PROGRAM), QStringList());
        QVERIFY(first.waitForStarted());
        const auto ended = qScopeGuard([&first] { end_running(first); });
        QVERIFY(QTest::qWaitFor(
            [] { return test::todays_log().contains(QLatin1String(" INFO Login dialog displayed.\n")); }, 30000));

        QCOMPARE(run_program({"--open-minimized", "--no-reload-scripts"}).exit_code, 0);
        QCOMPARE(run_program({}).exit_code, 0);
        // Both later starts are turned away, but only the plain one brings the running instance
        // forward, hence two here and one below.
        QCOMPARE(count_logged(QStringLiteral("INFO Application not started (already running).")), 2);
        QCOMPARE(count_logged(QStringLiteral("INFO The running instance shows its control panel.")), 1);
        QCOMPARE(count_logged(QStringLiteral("INFO Login dialog displayed.")), 1);
        QCOMPARE(end_running(first), 0);
    }

    void even_a_stopped_start_prepares_the_home_folder()
    {
        QVERIFY(QDir().mkpath(HOME_PATH()));
        QFile heartbeat(HEARTBEAT_PATH());
        QVERIFY(heartbeat.open(QIODevice::WriteOnly));
        heartbeat.close();  // empty: counts as a live instance

        QCOMPARE(run_program({}).exit_code, 0);
        QFile version(VERSION_FILE_PATH());
        QVERIFY(version.open(QIODevice::ReadOnly));
        QCOMPARE(version.readAll(), QByteArray("1.5.1"));
        QVERIFY(QFile::exists(CONFIG_PATH()));
        for (const QString& folder : {LOGS_PATH(), CACHE_PATH(), TMP_PATH()})
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        // launchd's folder is made on macOS alone.
        QVERIFY(!QFileInfo::exists(LAUNCH_AGENTS_PATH()));
        // The mask leaves the read bits for group and others, and comparing with an empty set
        // demands that both are off. The folder was made above with default permissions, so the
        // start has to tighten one that already exists.
        QCOMPARE(QFile::permissions(HOME_PATH()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    void after_the_guard_the_start_logs_each_step_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reload_scripts");
        QTest::newRow("plain start") << QStringList() << "True";
        QTest::newRow("from the keep-alive") << QStringList{"--open-minimized", "--no-reload-scripts"} << "False";
    }
    void after_the_guard_the_start_logs_each_step()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reload_scripts);
        QVERIFY(test::write_initialized_configuration());
        // The event loop runs until the program is ended; SIGTERM ends it as Quit does.
        QCOMPARE(run_until(arguments, QStringLiteral(" INFO Before application.exec\n")), 0);

        // The last three lines follow the signal. They can be checked because run_until returns
        // after the program has ended.
        const QStringList steps = {"INFO Application started.",
                                   "INFO Inside MainWindow",
                                   "INFO Inside MainWindow before first_time",
                                   "INFO Inside MainWindow after first_time",
                                   "INFO Reload scripts:",
                                   "INFO " + reload_scripts,
                                   "INFO After reload_scripts",
                                   "INFO Before application.exec",
                                   "INFO Stopping the program's work.",
                                   "INFO Every worker has stopped.",
                                   "INFO After application.exec"};
        QCOMPARE(log_messages_among(steps), steps);
    }

    void a_first_start_signs_in_and_ends_when_the_person_leaves()
    {
        QCOMPARE(run_until({}, QStringLiteral(" INFO Login dialog displayed.\n")), 0);
        // The texts are matched letter for letter with the log, spelling included.
        const QStringList steps = {"INFO Application started.", "INFO Before login dialog exec __main__",
                                   "INFO After logiin dialog exec __main__", "INFO Login successfull?: 0",
                                   "INFO Stopping the program's work."};
        QCOMPARE(log_messages_among(steps), steps);
        QVERIFY(!log_messages().contains(QStringLiteral("INFO Before welcome dialog exec __main__")));
        QVERIFY(!log_messages().contains(QStringLiteral("INFO Inside MainWindow")));
    }

    void an_unreadable_configuration_stops_the_start_and_is_kept()
    {
        // A folder in its place cannot be read by any user, the superuser included.
        QVERIFY(QDir().mkpath(CONFIG_PATH()));
        // A file inside shows later that the folder was neither replaced nor emptied.
        QFile inside(CONFIG_PATH() + QStringLiteral("/kept.txt"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.close();

        // The report goes to a recording peer through the program's own error reports.
        const test::RecordingEndpoint reports;
        qputenv("CORVANTIS_REPORT_ADDRESS",
                QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/3").arg(reports.port()).toUtf8());
        const Finished run = run_program({});
        // Removed before the first check, because a failed check returns at once and later tests
        // would inherit the address.
        qunsetenv("CORVANTIS_REPORT_ADDRESS");
        QCOMPARE(run.exit_code, 1);
        QVERIFY2(run.standard_error.contains(CONFIG_PATH())
                     && run.standard_error.contains(QLatin1String("cannot be read")),
                 qPrintable(run.standard_error));
        QVERIFY(QFileInfo(CONFIG_PATH()).isDir());
        QVERIFY(QFile::exists(CONFIG_PATH() + QStringLiteral("/kept.txt")));
        const QStringList messages = log_messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().startsWith(QLatin1String("ERROR ")));
        QVERIFY(messages.first().contains(CONFIG_PATH()));
        QVERIFY(reports.wait_for_requests(1, 10000));
        const QJsonObject event = QJsonDocument::fromJson(reports.requests().first().body).object();
        QCOMPARE(event.value("level").toString(), QStringLiteral("error"));
        // Cuts the level off the log line, so "ERROR text" is compared as "text" with the message
        // in the report.
        QCOMPARE(event.value("message").toObject().value("formatted").toString(),
                 messages.first().section(QLatin1Char(' '), 1));
    }

private:
    std::unique_ptr<test::TempHome> home_;
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
