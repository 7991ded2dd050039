/*
 * Shared helpers for tests that disturb a backup and look at what is left behind. BackupPass runs
 * a BackupThread and records its signals; a test creates one, waits for its end and then reads the
 * outcomes, as verify_next_pass_succeeds does. The remaining functions gather evidence from logs,
 * child processes and notices.
 */
#include "faultmatrix.h"

#include "backupfixture.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/paths.h"
#include "core/status.h"
#include "devservicefixture.h"
#include "backup/failurenotices.h"
#include "processtree.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <chrono>

namespace corvantis::test {

using namespace std::chrono_literals;

BackupPass::BackupPass()
    : thread(true, 1h)
    , completed(&thread, &BackupThread::backup_complete)
    , api_errors(&thread, &BackupThread::api_error)
    , space_limits(&thread, &BackupThread::space_limit)
    , ended(&thread, &BackupThread::pass_ended)
{
    // Started after the spies are connected, so that no early signal is missed.
    thread.start();
}

BackupPass::~BackupPass()
{
    // The stop is requested before the wait, which would otherwise last until its time limit while
    // the thread carries on.
    thread.request_stop();
    thread.wait(PASS_TIMEOUT_MS);
}

QList<BackupThread::Outcome> BackupPass::outcomes() const
{
    QList<BackupThread::Outcome> list;
    for (const QList<QVariant>& arguments : ended)
        list << arguments.at(0).value<BackupThread::Outcome>();
    return list;
}

bool BackupPass::wait_for_end()
{
    QDeadlineTimer deadline(PASS_TIMEOUT_MS);
    while (!deadline.hasExpired()) {
        // The signal alone is not enough: the backup may still count as running when it arrives.
        if (!ended.isEmpty() && !thread.backup_running())
            return true;
        // Keeps the event loop turning, so signals queued from the thread can reach the spies; a
        // plain sleep would hold them back.
        QTest::qWait(50);
    }
    return false;
}

QString log_tail(const InitializedClient& client)
{
    return client.general_log().right(3000);
}

void verify_next_pass_succeeds(const InitializedClient& client)
{
    const qsizetype before = client.snapshots().size();
    BackupPass pass;
    QVERIFY2(pass.wait_for_end(), qPrintable(log_tail(client)));
    QCOMPARE(pass.outcomes(), QList<BackupThread::Outcome>{BackupThread::Outcome::Succeeded});
    // Exactly one more: a pass that reports success without a snapshot fails here.
    QCOMPARE(client.snapshots().size(), before + 1);
    QVERIFY2(get_last_backed_up().startsWith("You are backed up as of "), qPrintable(get_last_backed_up()));
    QCOMPARE(get_current_status(), QStringLiteral("Idle"));
}

QByteArray file_content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString engine_log()
{
    return QString::fromUtf8(
        file_content(QDir(LOGS_PATH())
                         .filePath(QStringLiteral("backup-") + current_time().date().toString(Qt::ISODate)
                                   + QStringLiteral(".txt"))));
}

QList<qint64> descendants_with(const QByteArray& fragment)
{
    QList<qint64> found;
    const QMap<qint64, QByteArray> processes = descendant_processes();
    for (auto it = processes.cbegin(); it != processes.cend(); ++it) {
        if (it.value().contains(fragment))
            found.append(it.key());
    }
    return found;
}

void verify_no_secret_leaked(FaultSuite& suite)
{
    if (!suite.ready())
        return;
    const SecretScan scan = suite.verify_nothing_leaked();
    // A scan that saw no command line would find no secret in one either, so it must not pass.
    QVERIFY2(!scan.scanned().filter(QStringLiteral("command line of ")).isEmpty(),
             "no command line of the program's children was seen");
}

QStringList notice_titles(const QList<BackupThread::Outcome>& outcomes)
{
    FailureNotices notices;
    // Every list starts from a success, whose own notice is left out of the result.
    notices.pass_ended(BackupThread::Outcome::Succeeded, awake_time());
    QStringList titles;
    for (const BackupThread::Outcome outcome : outcomes) {
        const std::optional<FailureNotice> notice = notices.pass_ended(outcome, awake_time());
        // The dash keeps one entry per outcome, so a test can see which of them stayed silent.
        titles << (notice ? notice->title : QStringLiteral("-"));
    }
    return titles;
}

}  // namespace corvantis::test
