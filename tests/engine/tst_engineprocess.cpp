/*
 * Runs engine operations against a fake engine program and checks what the child process was
 * given, what came back from it and how its run ended. Each test builds a TempHome, then a
 * FakeEngine, and starts an operation. Operations that wait return a FinishedRun, while run_backup
 * and run_restore return an EngineProcess, which the caller reads to its end and then waits for.
 * The reporting engine prints its environment and arguments, and parse_report turns that text back
 * into a Report. The settings in config() are shared by the whole program, so they are reset
 * between tests.
 */
#include "core/config.h"
#include "core/paths.h"
#include "core/stoprequest.h"
#include "engine/apirestic.h"
#include "engine/storagewatch.h"
#include "engine/subprocess.h"
#include "fakeengine.h"
#include "platform/platformidentity.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

using namespace corvantis;

namespace {

const QString PASSWORD = QStringLiteral("Repo-Pass-91c");

// A REST repository where nothing listens.
Repository rest_repository()
{
    ComputerRecord computer;
    computer.id = 5;
    computer.uuid = "ann/desk";
    computer.user_id = 2;
    computer.restic_username = "ann";
    computer.restic_password = PASSWORD;
    computer.storage = RestStorage{"http://127.0.0.1:9"};
    return repository_of(computer);
}

// What the reporting engine saw of itself. The arguments leave out the executable, so a command of
// path plus two arguments gives a list of two.
struct Report {
    QMap<QString, QString> environment;
    QStringList arguments;
};

// Reads the report in two parts: NAME=value lines up to "-- arguments", then one argument per line
// up to the closing line. An argument that held a line break would therefore count as two.
Report parse_report(const QByteArray& output)
{
    Report report;
    bool in_arguments = false;
    for (const QString& line : QString::fromUtf8(output).split('\n')) {
        if (line == QLatin1String("-- arguments")) {
            in_arguments = true;
        } else if (line == QLatin1String("last line without end")) {
            // Stopping here keeps the closing line out of the arguments, and also the empty piece
            // that split() yields after the final line break added by read_all_lines.
            break;
        } else if (in_arguments) {
            report.arguments << line;
        } else if (!line.isEmpty()) {
            // Only the first equals sign divides name and value: A=b=c gives A and b=c.
            report.environment.insert(line.section('=', 0, 0), line.section('=', 1));
        }
    }
    return report;
}

// Reads until read_line returns nothing. Lines arrive without their line break, so one is put back
// after each, even after a last line that had none. Callers do this before wait(), since a child
// blocked on a full pipe could not exit.
QByteArray read_all_lines(EngineProcess& process)
{
    QByteArray output;
    while (const std::optional<QByteArray> line = process.read_line())
        output += *line + '\n';
    return output;
}

// Values are text as in the document, so numbers and switches are given as "250" or "False". The
// change lasts until init() resets the configuration.
void set_general(const QString& key, const QString& value)
{
    config().update_unsaved([&](IniDocument& document) { document.set("general", key, value); });
}

}  // namespace

// The linux identity holds for the whole run. It matters for the expected arguments: with "No" for
// connected file systems, darwin would add --one-file-system to a backup.
class TestEngineProcess : public QObject {
    Q_OBJECT
    const test::ScopedPlatformIdentity identity_{QStringLiteral("linux")};

private slots:
    // Qt Test calls this before each test function and each data row, so a thread count set by one
    // test cannot turn up as GOMAXPROCS in the next.
    void init() { config().reset(IniDocument()); }

    void missing_or_non_executable_engine_is_a_clear_failure_data()
    {
        QTest::addColumn<int>("broken");
        QTest::newRow("missing") << int(test::FakeEngine::Broken::Missing);
        QTest::newRow("not executable") << int(test::FakeEngine::Broken::NotExecutable);
    }
    // A failed start has to be reported through values in both forms of result, with a message
    // that names the engine's path.
    void missing_or_non_executable_engine_is_a_clear_failure()
    {
        QFETCH(int, broken);
        test::TempHome home;
        const test::FakeEngine engine(static_cast<test::FakeEngine::Broken>(broken));

        const FinishedRun run = init_repo(rest_repository());
        QVERIFY(!run.started);
        QVERIFY(!run.succeeded());
        QVERIFY2(run.start_error.contains(QStringLiteral("could not be started")), qPrintable(run.start_error));
        QVERIFY(run.start_error.contains(RESTIC_PATH()));
        QVERIFY(run.summary().contains(run.start_error));

        // The piped form returns an object even when no process exists, and its methods must still
        // answer: reading ends at once, the exit code is -1, and wait() and terminate() return
        // although there is no child.
        const std::unique_ptr<EngineProcess> child = run_backup(rest_repository(), home.path() + "/backup.txt");
        QVERIFY(!child->started());
        QVERIFY(!child->start_error().isEmpty());
        QCOMPARE(child->read_line(), std::nullopt);
        QVERIFY(child->has_exited());
        QCOMPARE(child->exit_code(), std::optional<int>(-1));
        QCOMPARE(child->wait(), -1);
        child->terminate();
    }

    // Only a stand-in can show what the child was really given: the whole environment, exactly the
    // built variables, and the arguments as the operation assembled them from the settings.
    void backup_child_gets_its_arguments_and_nothing_else_of_the_environment()
    {
        test::TempHome home;
        const test::FakeEngine engine(test::FakeEngine::reporting());
        // A child normally inherits its parent's environment. The map is compared as a whole
        // below, so this variable would fail the test if it got through.
        qputenv("SECRET_OF_THE_CLIENT", "must-not-leak");
        set_general("max_upload_kibs", "250");
        // "False" is what puts --no-cache at the end of the expected arguments, and the thread
        // count "0" below still produces GOMAXPROCS=0 instead of leaving the variable out.
        set_general("use_cache", "False");
        set_general("num_backup_threads", "0");
        set_general("backup_connected_file_systems", "No");

        const QString log_file = home.path() + "/backup-log.txt";
        const std::unique_ptr<EngineProcess> child = run_backup(rest_repository(), log_file);
        QVERIFY2(child->started(), qPrintable(child->start_error()));
        const Report report = parse_report(read_all_lines(*child));
        QCOMPARE(child->wait(), 0);
        qunsetenv("SECRET_OF_THE_CLIENT");

        const QMap<QString, QString> expected = {{"RESTIC_PASSWORD", PASSWORD},
                                                 {"RESTIC_CACHE_DIR", CACHE_PATH()},
                                                 {"RESTIC_REPOSITORY", "rest:http://127.0.0.1:9/ann/desk/"},
                                                 {"RESTIC_REST_USERNAME", "ann"},
                                                 {"RESTIC_REST_PASSWORD", PASSWORD},
                                                 {"GOMAXPROCS", "0"}};
        QCOMPARE(report.environment, expected);
        // The order counts as well as the content, and each file path has to follow its own flag.
        QCOMPARE(report.arguments,
                 (QStringList{"backup", "--json", "--files-from-verbatim", INCLUSIONS_FILE_PATH(), "--iexclude-file",
                              EXCLUSIONS_FILE_PATH(), "--limit-upload", "250", "--no-cache"}));

        // The engine's error output goes to the log file alone and not into the lines read from
        // the child.
        QFile log(log_file);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("report-engine error output\n"));
    }

    void standard_error_is_appended_to_the_log_file()
    {
        test::TempHome home;
        const test::FakeEngine engine(test::FakeEngine::reporting());
        const QString log_file = home.path() + "/restore-log.txt";
        {
            // The inner block closes the file, which flushes QFile's buffer, before a child starts
            // to append to it.
            QFile log(log_file);
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.write("earlier line\n");
        }
        // Two runs show that neither the earlier text nor the first run's output is cut off: one
        // old line plus two new ones makes three.
        for (int run = 0; run < 2; ++run) {
            const auto child
                = run_restore(rest_repository(), "4f1e", home.path(), RestoreFilter(QStringList()), log_file);
            read_all_lines(*child);
            child->wait();
        }
        QFile log(log_file);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("earlier line\nreport-engine error output\nreport-engine error output\n"));
    }

    void lines_come_without_line_end_and_the_last_one_may_lack_it()
    {
        test::TempHome home;
        const test::FakeEngine engine(test::FakeEngine::reporting());
        const auto child = run_restore(rest_repository(), "4f1e", "/target dir", RestoreFilter({"/a b"}), QString());
        QStringList lines;
        while (const std::optional<QString> line = child->read_text_line())
            lines << *line;
        // The engine ends without a line break here, and the unfinished line must still be
        // delivered.
        QCOMPARE(lines.last(), QStringLiteral("last line without end"));
        // Eleven entries are ten arguments plus the closing line. "/target dir" and "/a b" each
        // remain one argument despite the blank.
        QCOMPARE(lines.mid(lines.indexOf("-- arguments") + 1, 11),
                 (QStringList{"restore", "--target", "/target dir", "--verbose=2", "--json", "--overwrite", "never",
                              "--include", "/a b", "4f1e", "last line without end"}));
        // No wait() comes before this: once reading has reached the end, the exit code must
        // already be known, and a further read must return nothing.
        QVERIFY(child->has_exited());
        QCOMPARE(child->exit_code(), std::optional<int>(0));
        QCOMPARE(child->read_line(), std::nullopt);
    }

    void operations_without_a_thread_count_set_none()
    {
        test::TempHome home;
        const test::FakeEngine engine(test::FakeEngine::reporting());
        // The count is set for both operations, so its absence from the snapshots run is due to
        // the operation and not to a missing setting. Prune passes the 3 on.
        set_general("num_backup_threads", "3");
        const FinishedRun snapshots = list_snapshots(rest_repository());
        QVERIFY(snapshots.succeeded());
        QVERIFY(!parse_report(snapshots.standard_output).environment.contains("GOMAXPROCS"));
        const FinishedRun prune = run_prune(rest_repository());
        QCOMPARE(parse_report(prune.standard_output).environment.value("GOMAXPROCS"), QStringLiteral("3"));
        QCOMPARE(parse_report(prune.standard_output).arguments, (QStringList{"prune", "--no-cache"}));
    }

    void run_mode_captures_only_what_it_is_asked_to()
    {
        test::TempHome home;
        const test::FakeEngine engine(test::FakeEngine::reporting());
        // A blank and a quote would be split or changed by a shell. Here they must reach the child
        // unaltered.
        const QStringList command = {RESTIC_PATH(), "arg with blank", "quote\"d"};
        SubprocessOptions both;
        both.capture_output = true;
        both.capture_error = true;
        // The call returns a variant, and std::get throws if SubprocessType::Run ever gave
        // something other than a FinishedRun.
        const FinishedRun run
            = std::get<FinishedRun>(_run_command_as_subprocess(command, {}, SubprocessType::Run, both));
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(parse_report(run.standard_output).arguments, (QStringList{"arg with blank", "quote\"d"}));
        // An empty environment map means that the child gets no variables at all, not that it
        // inherits those of the test.
        QVERIFY(parse_report(run.standard_output).environment.isEmpty());
        QCOMPARE(run.standard_error, QByteArray("report-engine error output\n"));

        SubprocessOptions output_only;
        output_only.capture_output = true;
        const FinishedRun second
            = std::get<FinishedRun>(_run_command_as_subprocess(command, {}, SubprocessType::Run, output_only));
        // The same engine writes the same error output as before, so an empty standard_error shows
        // that it was not captured.
        QVERIFY(!second.standard_output.isEmpty());
        QVERIFY(second.standard_error.isEmpty());
    }

    void terminate_after_the_exit_and_from_other_threads_is_harmless()
    {
        test::TempHome home;
        const test::FakeEngine engine(test::FakeEngine::reporting());
        const auto child = run_restore(rest_repository(), "4f1e", home.path(), RestoreFilter(QStringList()), QString());
        // Calls terminate() while the main thread reads and waits, so some calls may hit a running
        // child and others one that is gone. The run may end either way, hence no check of the
        // exit code.
        std::thread other([&] {
            for (int i = 0; i < 200; ++i)
                child->terminate();
        });
        read_all_lines(*child);
        child->wait();
        // The thread uses child by reference and must be finished before child is destroyed.
        other.join();
        child->terminate();
        QVERIFY(child->has_exited());
    }

    // Crosses both forms of run with an engine that obeys SIGTERM and one that ignores it.
    void a_stop_request_ends_the_engine_run_of_its_thread_data()
    {
        QTest::addColumn<bool>("piped");
        QTest::addColumn<bool>("ignores_the_request");
        QTest::newRow("waiting run") << false << false;
        QTest::newRow("piped run") << true << false;
        QTest::newRow("waiting run whose engine ignores the request") << false << true;
        QTest::newRow("piped run whose engine ignores the request") << true << true;
    }
    void a_stop_request_ends_the_engine_run_of_its_thread()
    {
        QFETCH(bool, piped);
        QFETCH(bool, ignores_the_request);
        test::TempHome home;
        QDir().mkpath(LOGS_PATH());
        // An ignored signal stays ignored across exec, so the trap also holds for sleep. exec
        // keeps the process number too, which makes the number in the file that of sleep. Left
        // alone, it would run for ten minutes.
        const test::FakeEngine engine((ignores_the_request ? QStringLiteral("trap '' TERM\n") : QString())
                                      + QStringLiteral("echo $$ > \"$here/engine-pid\"\nexec /bin/sleep 600\n"));
        StopRequest stop;
        std::optional<int> exit_code;
        std::thread worker([&] {
            // Created inside the worker because the request applies to the thread that holds the
            // scope, and it must be in place before the engine starts.
            const ScopedStopRequest scope(stop);
            if (piped) {
                const auto child = run_backup(rest_repository(), home.path() + "/backup-log.txt");
                read_all_lines(*child);
                exit_code = child->wait();
            } else {
                exit_code = unlock_repo(rest_repository()).exit_code;
            }
        });
        // The request must meet a running engine. Made any earlier, it could prevent the start,
        // which is a case of its own further down.
        QTRY_VERIFY_WITH_TIMEOUT(engine.last_pid() > 0, 30000);
        const pid_t pid = static_cast<pid_t>(engine.last_pid());
        stop.request();
        // The worker writes exit_code without a lock, so it is read only after the join.
        worker.join();
        QCOMPARE(exit_code, std::optional<int>(-1));
        // Signal 0 only asks whether the process exists. A child that had ended but was not yet
        // reaped would still be found, so -1 also shows that it was collected.
        QCOMPARE(::kill(pid, 0), -1);
    }

    // The engine against a refusing or vanished S3 storage: it keeps retrying and never ends.
    void a_failing_storage_ends_the_engine_run_data()
    {
        QTest::addColumn<bool>("piped");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("refusal");
        QTest::addColumn<QString>("cause");
        // These lines are placed between single quotes in a shell script, so they must not contain
        // a single quote themselves.
        const QString refused = QStringLiteral(
            "Stat(<config/>) returned error, retrying after 913.389678ms: Stat: The access key ID you provided does "
            "not exist in our records.");
        const QString unreachable = QStringLiteral(
            "List(lock) returned error, retrying after 1.58s: Get \"http://127.0.0.1:9/b/\": dial tcp 127.0.0.1:9: "
            "connect: connection refused");
        const QString unknown_key = QStringLiteral("the storage does not know the access key");
        const QString not_reached = QStringLiteral("the storage could not be reached for 60 seconds");
        QTest::newRow("piped run, refused") << true << refused << true << unknown_key;
        QTest::newRow("waiting run, refused") << false << refused << true << unknown_key;
        QTest::newRow("piped run, unreachable") << true << unreachable << false << not_reached;
        QTest::newRow("waiting run, unreachable") << false << unreachable << false << not_reached;
    }
    void a_failing_storage_ends_the_engine_run()
    {
        QFETCH(bool, piped);
        QFETCH(QString, line);
        QFETCH(bool, refusal);
        QFETCH(QString, cause);
        test::TempHome home;
        // Prints the line to standard error about once a second without end, so only the caller
        // can finish the run. The line is an argument of printf and not its format, which keeps
        // percent signs in it harmless.
        const test::FakeEngine engine(QStringLiteral("echo $$ > \"$here/engine-pid\"\n"
                                                     "while :; do\n"
                                                     "  printf '%s\\n' '%1' >&2\n"
                                                     "  /bin/sleep 1\n"
                                                     "done\n")
                                          .arg(line));
        const QString log_file = home.path() + "/backup-log.txt";
        const auto started_at = std::chrono::steady_clock::now();
        std::optional<StorageFailure> failure;
        QByteArray error_output;
        int exit_code = 0;
        if (piped) {
            const auto child = run_backup(rest_repository(), log_file);
            // The failure has to be noticed from error output alone, as nothing arrives on
            // standard output.
            QCOMPARE(read_all_lines(*child), QByteArray());
            exit_code = child->wait();
            failure = child->storage_failure();
            QFile log(log_file);
            QVERIFY(log.open(QIODevice::ReadOnly));
            error_output = log.readAll();
        } else {
            const FinishedRun run = init_repo(rest_repository());
            exit_code = run.exit_code;
            failure = run.storage_failure;
            error_output = run.standard_error;
            QVERIFY2(run.summary().contains(", ended: " + cause), qPrintable(run.summary()));
        }
        const auto took = std::chrono::steady_clock::now() - started_at;
        QCOMPARE(exit_code, -1);
        QCOMPARE(::kill(static_cast<pid_t>(engine.last_pid()), 0), -1);
        // Must come before the lines that look into the optional.
        QVERIFY(failure);
        QCOMPARE(failure->kind, refusal ? StorageFailure::Kind::Refused : StorageFailure::Kind::Unreachable);
        QCOMPARE(failure->cause, cause);
        // A refusal ends the child at once; an outage only once the engine's retries have had their time.
        if (refusal)
            QVERIFY(took < STORAGE_OUTAGE_LIMIT);
        else
            QVERIFY(took > STORAGE_OUTAGE_LIMIT);
        // What the engine said still goes where it went before.
        QVERIFY2(error_output.startsWith(line.toUtf8() + '\n'), error_output.constData());
    }

    void nothing_starts_once_a_stop_is_requested()
    {
        test::TempHome home;
        const test::FakeEngine engine(test::FakeEngine::scripted_backup({}));
        StopRequest stop;
        stop.request();
        FinishedRun waiting;
        // The starting values are the opposite of what is expected, so no check can pass unless
        // the worker really stored its results.
        bool piped_started = true;
        QString piped_error;
        bool piped_output = true;
        int piped_exit = 0;
        std::thread worker([&] {
            const ScopedStopRequest scope(stop);
            waiting = unlock_repo(rest_repository());
            const auto child = run_backup(rest_repository(), home.path() + "/backup-log.txt");
            piped_started = child->started();
            piped_error = child->start_error();
            piped_output = child->read_line().has_value();
            piped_exit = child->wait();
        });
        worker.join();
        QVERIFY(!waiting.started);
        QVERIFY2(waiting.start_error.contains("the work is being stopped"), qPrintable(waiting.start_error));
        QVERIFY(!piped_started);
        QVERIFY2(piped_error.contains("the work is being stopped"), qPrintable(piped_error));
        QVERIFY(!piped_output);
        QCOMPARE(piped_exit, -1);
        // Stays 0 because no engine left a process number behind.
        QCOMPARE(engine.last_pid(), 0);
    }
};

// Needs an event loop but no display. The moc include below is required because the Q_OBJECT class
// is defined in this source file.
QTEST_GUILESS_MAIN(TestEngineProcess)
#include "tst_engineprocess.moc"
