/*
 * Tests saving and reading a password in the system keyring, inside a private keyring session so
 * that the person's own store stays untouched. The program plays two roles: main() runs the test
 * suite, or, when given the probe option, a short child job that prints its results as lines.
 * Cases that need a process of their own start this same program as a child and compare its lines
 * and exit code. The other cases call the store directly, from the main thread or from workers.
 */
#include "core/keyring.h"
#include "keyringsession.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

using namespace corvantis;

namespace {

constexpr char PROBE_OPTION[] = "--probe";
// Far above the store's own answer bound: reaching it means the calls hung.
constexpr int PROBE_HANG_GUARD_MS = 120000;

void print_line(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Output to a pipe is buffered in blocks; flushing each line keeps it readable for the parent
    // even if the child crashes or is killed later.
    std::fflush(stdout);
}

// The line never holds the password itself, only the outcome and the error text. The parent can
// therefore search the output for the password to find a leak.
void report_save(const QString& password)
{
    const Result result = save_password_in_keyring(password);
    print_line(result.ok() ? QStringLiteral("save ok") : QStringLiteral("save failed ") + result.error());
}

// Keeps three outcomes apart: a password, no password without an error, and a failure with its
// text. An empty store is not a failure.
void report_read()
{
    QString error;
    const std::optional<QString> password = get_password_from_keyring(&error);
    if (password)
        print_line(QStringLiteral("read ") + *password);
    else if (error.isEmpty())
        print_line(QStringLiteral("read nothing"));
    else
        print_line(QStringLiteral("read failed ") + error);
}

// The child side of the cases that need a process of their own: a fresh store, an unreachable
// store, or no application object.
int run_probe(int argc, char** argv, const QString& probe, const QString& password)
{
    // Handled before the application object is made, since this probe is about the calls without
    // one.
    if (probe == QLatin1String("no-application")) {
        report_save(password);
        report_read();
        return 0;
    }
    QCoreApplication application(argc, argv);
    if (probe == QLatin1String("read")) {
        report_read();
    } else if (probe == QLatin1String("save-read")) {
        report_save(password);
        report_read();
    } else {
        // An unknown probe name must not pass for success; the cases expect exit code 0.
        return 2;
    }
    return 0;
}

// The defaults describe a failed run, so a result that was never filled in cannot look like a good
// one. The output field holds everything the child wrote, the lines field only its report lines.
struct ProbeRun {
    bool finished = false;
    QProcess::ExitStatus exit_status = QProcess::CrashExit;
    int exit_code = -1;
    QByteArray output;
    QStringList lines;
};

ProbeRun run_probe_process(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Error output is merged in, so the search for a leaked password covers warnings as well.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    ProbeRun run;
    run.finished = process.waitForFinished(PROBE_HANG_GUARD_MS);
    if (!run.finished) {
        process.kill();
        // Waits for the killed child to be gone, so that the process object is not destroyed while
        // it still runs and the output read below is complete.
        process.waitForFinished();
    }
    run.exit_status = process.exitStatus();
    run.exit_code = process.exitCode();
    run.output = process.readAll();
    for (const QString& line : QString::fromUtf8(run.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Libraries may write messages of their own into the merged output; only lines with a
        // report prefix count, or the comparisons of line counts would break.
        if (line.startsWith(QLatin1String("save ")) || line.startsWith(QLatin1String("read ")))
            run.lines.append(line);
    }
    return run;
}

// A child that makes its own private keyring session, fresh and empty.
QProcessEnvironment fresh_keyring_environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable inherited, the child would take itself to be inside a private session
    // already and use the parent's store, which holds passwords from earlier cases.
    environment.remove(QStringLiteral("CORVANTIS_PRIVATE_KEYRING"));
    return environment;
}

}  // namespace

class TestKeyring : public QObject {
    Q_OBJECT
private slots:
    void a_save_replaces_the_earlier_password_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("plain") << "first-password"
                               << "second-password";
        QTest::newRow("blanks, symbols and letters beyond ASCII")
            << QString::fromUtf8("pa ss=wörd;&|\"'") << QString::fromUtf8("ключ 密码 \\ %{name}");
        // The second value differs in letter and length, so remains of the first would show.
        QTest::newRow("long") << QString(300, QLatin1Char('x')) << QString(301, QLatin1Char('y'));
    }
    void a_save_replaces_the_earlier_password()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QVERIFY(save_password_in_keyring(first).ok());
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(first));
        const Result replaced = save_password_in_keyring(second);
        QVERIFY2(replaced.ok(), qPrintable(replaced.error()));
        QString error;
        QCOMPARE(get_password_from_keyring(&error), std::optional<QString>(second));
        QVERIFY(error.isEmpty());
    }

    // The GUI thread uses the store first and then blocks without processing events while the
    // worker runs two jobs in a row: the second must not wait for the GUI thread.
    void a_worker_thread_without_event_loop_saves_and_reads()
    {
        QVERIFY(save_password_in_keyring(QStringLiteral("saved-by-the-gui-thread")).ok());
        // Starts as a failure, so a worker that never ran cannot pass as a successful save.
        Result saved = Result::failure(QStringLiteral("the worker did not save"));
        std::optional<QString> read;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            saved = save_password_in_keyring(QStringLiteral("saved-by-a-worker"));
            read = get_password_from_keyring();
        }));
        worker->start();
        // The worker writes to locals of this function by reference. They are read only after the
        // wait has succeeded, which is why they need no lock.
        QVERIFY(worker->wait(PROBE_HANG_GUARD_MS));
        QVERIFY2(saved.ok(), qPrintable(saved.error()));
        QCOMPARE(read, std::optional<QString>(QStringLiteral("saved-by-a-worker")));
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(QStringLiteral("saved-by-a-worker")));
    }

    void a_worker_thread_with_its_own_event_loop_saves_and_reads()
    {
        QThread worker;
        QObject in_worker;
        // A queued call runs in the thread its target object belongs to, so this move is what
        // brings the lambda into the worker.
        in_worker.moveToThread(&worker);
        worker.start();
        Result saved = Result::failure(QStringLiteral("the worker did not save"));
        std::optional<QString> read;
        // The blocking connection holds this thread until the lambda has returned, so its
        // references stay valid and both results are ready. With a target in the calling thread it
        // would deadlock.
        QMetaObject::invokeMethod(
            &in_worker,
            [&] {
                saved = save_password_in_keyring(QStringLiteral("saved-in-an-event-loop"));
                read = get_password_from_keyring();
            },
            Qt::BlockingQueuedConnection);
        // The worker's event loop runs until told to quit; without this the wait below would run
        // into its time limit.
        worker.quit();
        QVERIFY(worker.wait(PROBE_HANG_GUARD_MS));
        QVERIFY2(saved.ok(), qPrintable(saved.error()));
        QCOMPARE(read, std::optional<QString>(QStringLiteral("saved-in-an-event-loop")));
    }

    void threads_using_the_store_at_once_all_get_answers()
    {
        constexpr int thread_count = 4;
        constexpr int rounds = 5;
        QStringList written;
        QList<QThread*> workers;
        // Atomic, because all four workers add to it.
        QAtomicInt failures = 0;
        for (int t = 0; t < thread_count; ++t) {
            for (int round = 0; round < rounds; ++round)
                written.append(QStringLiteral("thread-%1-round-%2").arg(t).arg(round));
            // The thread number is captured by value: the loop variable has moved on by the time
            // the workers start.
            workers.append(QThread::create([t, &failures] {
                for (int round = 0; round < rounds; ++round) {
                    if (!save_password_in_keyring(QStringLiteral("thread-%1-round-%2").arg(t).arg(round)).ok())
                        failures.ref();
                    QString error;
                    // Another thread may save between this thread's save and read, so the value
                    // itself cannot be predicted. Only a missing password or an error counts as a
                    // failure.
                    if (!get_password_from_keyring(&error) || !error.isEmpty())
                        failures.ref();
                }
            }));
        }
        // Started in a loop of their own, after all are created, so that their calls overlap as
        // much as possible.
        for (QThread* worker : workers)
            worker->start();
        for (QThread* worker : workers) {
            QVERIFY(worker->wait(PROBE_HANG_GUARD_MS));
            delete worker;
        }
        QCOMPARE(failures.loadRelaxed(), 0);
        const std::optional<QString> last = get_password_from_keyring();
        QVERIFY(last);
        // Whichever save came last, its password must be one of the 20 written, from
        // thread-0-round-0 to thread-3-round-4, and not a mixture.
        QVERIFY(written.contains(*last));
    }

    void reading_a_store_without_any_save_gives_nothing()
    {
        const ProbeRun run = run_probe_process({PROBE_OPTION, QStringLiteral("read")}, fresh_keyring_environment());
        QVERIFY2(run.finished, run.output.constData());
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.lines, QStringList({QStringLiteral("read nothing")}));
    }

    void an_unreachable_store_fails_without_crash_or_hang_data()
    {
        QTest::addColumn<bool>("dead_socket");
        QTest::newRow("bus address of a dead socket") << true;
        QTest::newRow("no bus address") << false;
    }
    void an_unreachable_store_fails_without_crash_or_hang()
    {
        QFETCH(bool, dead_socket);
        QTemporaryDir nowhere;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The display variables go because a D-Bus client may use a display to find or start a
        // session bus. The runtime folder is pointed at an empty one because the usual bus socket
        // is looked up there.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), nowhere.path());
        if (dead_socket)
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("no-bus")));
        else
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        const QString password = QStringLiteral("must-not-appear-anywhere");

        const ProbeRun run = run_probe_process({PROBE_OPTION, QStringLiteral("save-read"), password}, environment);
        QVERIFY2(run.finished, run.output.constData());
        // Checked apart from the exit code, so that a crash is told from an ordinary end.
        QCOMPARE(run.exit_status, QProcess::NormalExit);
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.lines.size(), 2);
        QVERIFY2(run.lines.at(0).startsWith(QLatin1String("save failed ")), qPrintable(run.lines.at(0)));
        QVERIFY2(run.lines.at(1).startsWith(QLatin1String("read failed ")), qPrintable(run.lines.at(1)));
        // Searches the whole output, not just the report lines, since a password could also turn
        // up in a library's warning.
        QVERIFY(!run.output.contains(password.toUtf8()));
    }

    void without_an_application_object_the_calls_fail_clearly()
    {
        const QString password = QStringLiteral("no-application-secret");
        // The environment is passed on unchanged, so the missing application object is the only
        // thing that sets this child apart.
        const ProbeRun run = run_probe_process({PROBE_OPTION, QStringLiteral("no-application"), password},
                                               QProcessEnvironment::systemEnvironment());
        QVERIFY2(run.finished, run.output.constData());
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.lines.size(), 2);
        for (const QString& line : run.lines)
            QVERIFY2(line.contains(QLatin1String("needs an application object")), qPrintable(line));
        QVERIFY(!run.output.contains(password.toUtf8()));
    }
};

int main(int argc, char** argv)
{
    // Outside a private session the program only starts itself again inside one, with the same
    // arguments, and passes on the exit code. This comes before the probe check, so a probe with a
    // fresh environment also gets its own session first.
    if (!test::inside_private_keyring()) {
        QStringList command;
        for (int i = 0; i < argc; ++i)
            command.append(QString::fromLocal8Bit(argv[i]));
        return test::run_in_private_keyring(command);
    }
    // Has to come before the application object below, which the probe without one must not have.
    // The password is optional, as the read probe takes none.
    if (argc >= 3 && qstrcmp(argv[1], PROBE_OPTION) == 0)
        return run_probe(argc, argv, QString::fromLocal8Bit(argv[2]),
                         argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    QCoreApplication application(argc, argv);
    TestKeyring suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_keyring.moc"
