/*
 * Runs the kill rounds: each round starts this same program as a writer, kills it after a random
 * delay, then starts the program again as a checker on the home folder the writer used. The
 * checker's printed lines come back as faults and stray names; a fault makes the round fail and
 * gets the home folder copied aside. One home folder serves all rounds, so each writer starts from
 * what the previous kill left. The order within a round is fixed: ready, delay, kill, wait for the
 * end, check.
 */
#include "driver.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace corvantis::durability {
namespace {

// Limit for one wait on the writer's output; start_writer begins it anew whenever output arrives
// without completing a line.
constexpr int START_WAIT_MS = 10000;

struct Check {
    bool ok = false;
    QStringList faults;
    QStringList stray;
};

QProcessEnvironment environment_with_home(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    return environment;
}

// Starts the writer and waits for its "ready" line: a kill before it would land in the start-up,
// which writes the configuration only when there is none.
bool start_writer(QProcess& writer, const QString& home, QString& fault)
{
    writer.setProcessEnvironment(environment_with_home(home));
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("write")});
    // The line's text is not compared: the first complete line counts as ready. A timeout and a
    // writer that exits early both end the wait with false.
    while (!writer.canReadLine()) {
        if (!writer.waitForReadyRead(START_WAIT_MS)) {
            fault
                = QStringLiteral("the writer did not start: ") + QString::fromLocal8Bit(writer.readAllStandardError());
            writer.kill();
            writer.waitForFinished();
            return false;
        }
    }
    return true;
}

Check check_home(const QString& home)
{
    QProcess checker;
    checker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("check"), home});
    checker.waitForFinished(-1);
    Check check;
    check.ok = checker.exitStatus() == QProcess::NormalExit && checker.exitCode() == 0;
    const QString output
        = QString::fromLocal8Bit(checker.readAllStandardOutput() + checker.readAllStandardError()).trimmed();
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "stray " is six characters, so "stray a.tmp" yields "a.tmp".
        if (line.startsWith(QLatin1String("stray ")))
            check.stray << line.mid(6);
        else
            check.faults << line;
    }
    // run_driver looks only at the faults, so a checker that crashes without a word needs a line
    // here to count as a failure.
    if (!check.ok && check.faults.isEmpty())
        check.faults << QStringLiteral("the checker ended abnormally");
    return check;
}

// Copies hidden entries too, since dot folders would otherwise be missing from the copy. Stops at
// the first failure and leaves what was copied so far.
bool copy_folder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir() ? !copy_folder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

}  // namespace

int run_driver(int kills)
{
    QTemporaryDir work;
    const QString home = QDir(work.path()).filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 50000);

    int failures = 0;
    int not_killed = 0;
    QStringList stray;
    for (int kill = 1; kill <= kills; ++kill) {
        QProcess writer;
        QString fault;
        QStringList faults;
        if (start_writer(writer, home, fault)) {
            std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
            writer.kill();
            // The check must not begin while the writer can still change files.
            writer.waitForFinished(-1);
            // A writer that ended by itself was not killed during a save: the round proves nothing.
            if (writer.exitStatus() != QProcess::CrashExit)
                ++not_killed;
            const Check check = check_home(home);
            faults = check.faults;
            for (const QString& name : check.stray) {
                if (!stray.contains(name))
                    stray << name;
            }
        } else {
            faults << fault;
        }
        if (!faults.isEmpty()) {
            ++failures;
            const QString kept = QDir(work.path()).filePath(QStringLiteral("broken-%1").arg(kill));
            copy_folder(home, kept);
            // Without this the temporary folder, copies included, is deleted when run_driver
            // returns.
            work.setAutoRemove(false);
            std::printf("kill %d: %s\n  kept in %s\n", kill, qPrintable(faults.join(QStringLiteral("\n  "))),
                        qPrintable(kept));
        }
        if (kill % 100 == 0)
            std::printf("%d kills, %d failures\n", kill, failures);
        std::fflush(stdout);
    }
    std::printf("\nkills: %d, failures: %d, writers that ended before the kill: %d\n", kills, failures, not_killed);
    std::printf("files left in the home folder that the program does not make: %lld%s%s\n",
                static_cast<long long>(stray.size()), stray.isEmpty() ? "" : ": ",
                qPrintable(stray.join(QStringLiteral(", "))));
    if (failures > 0)
        std::printf("broken home folders kept in %s\n", qPrintable(work.path()));
    // The count of writers that ended early is only reported and does not change the result.
    return failures == 0 ? 0 : 1;
}

}  // namespace corvantis::durability
