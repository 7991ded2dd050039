/*
 * Checks when a series of backup outcomes leads to a notice and when it stays quiet. A row lists
 * events as words, and feed() turns them into calls on one FailureNotices object, so earlier
 * events decide what later ones yield. The titles that come back are compared with the expected
 * ones as a list. The time is passed in with a pass, so a day goes by without waiting.
 */
#include "panel/failurenotices.h"

#include <QTest>

using namespace corvantis;

namespace {

const QDateTime START(QDate(2026, 12, 15), QTime(9, 0));

// "outcome@hours" for a pass that ended so many hours after START, or "stuck".
std::optional<FailureNotice> feed(FailureNotices& notices, const QString& event)
{
    // This event has no time, so it is handled before the text is split.
    if (event == QLatin1String("stuck"))
        return notices.backup_stuck();
    const QStringList parts = event.split(u'@');
    // "quota@2" splits into "quota" and "2", and 2 * 3600 seconds after 09:00 is 11:00.
    const QDateTime at = START.addSecs(parts.value(1).toLongLong() * 3600);
    const QString outcome = parts.first();
    if (outcome == QLatin1String("succeeded"))
        return notices.pass_ended(BackupThread::Outcome::Succeeded, at);
    if (outcome == QLatin1String("quota"))
        return notices.pass_ended(BackupThread::Outcome::QuotaExhausted, at);
    if (outcome == QLatin1String("unreachable"))
        return notices.pass_ended(BackupThread::Outcome::ServiceUnreachable, at);
    if (outcome == QLatin1String("missing"))
        return notices.pass_ended(BackupThread::Outcome::FoldersMissing, at);
    // Any word not matched above counts as a failure, "failed" among them.
    return notices.pass_ended(BackupThread::Outcome::Failed, at);
}

// The dash keeps one entry for each event, so both lists stay in step.
QString title_or_dash(const std::optional<FailureNotice>& notice)
{
    return notice ? notice->title : QStringLiteral("-");
}

}  // namespace

class TestFailureNotices : public QObject {
    Q_OBJECT
private slots:
    void each_cause_is_told_once_until_a_backup_succeeds_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("a failure, told once")
            << QStringList{"failed@0", "failed@1", "failed@2"} << QStringList{"Backup failed", "-", "-"};
        QTest::newRow("a success lets the same cause be told again")
            << QStringList{"failed@0", "succeeded@1", "failed@2"} << QStringList{"Backup failed", "-", "Backup failed"};
        // Causes are remembered separately: the quota at hour 2 stays quiet because it was told at
        // hour 1, though "stuck" was told in between.
        QTest::newRow("different causes are each told")
            << QStringList{"failed@0", "quota@1", "stuck", "quota@2", "stuck"}
            << QStringList{"Backup failed", "Backup storage is full", "Backup stuck", "-", "-"};
        // The day counts from the first unreachable pass: hour 23 is too early, hour 24 reaches
        // the limit, and hour 25 is quiet because the cause has been told.
        QTest::newRow("a service out of reach is told after a day")
            << QStringList{"unreachable@0", "unreachable@1", "unreachable@23", "unreachable@24", "unreachable@25"}
            << QStringList{"-", "-", "-", "Backups are not running", "-"};
        // A failure at hour 20 means the service was reached, so the count begins again at hour
        // 21. Hour 30 is 9 hours into it, and hour 45 is 24.
        QTest::newRow("reaching the service starts the day over")
            << QStringList{"unreachable@0", "failed@20", "unreachable@21", "unreachable@30", "unreachable@45"}
            << QStringList{"-", "Backup failed", "-", "-", "Backups are not running"};
        QTest::newRow("successes tell nothing") << QStringList{"succeeded@0", "succeeded@1"} << QStringList{"-", "-"};
        QTest::newRow("missing folders are told once until every folder is found")
            << QStringList{"missing@0", "missing@1", "succeeded@2", "missing@3"}
            << QStringList{"Folders not found", "-", "-", "Folders not found"};
        // The pass at hour 1 lets the failure be told again at hour 2, but the missing folders
        // themselves stay told at hour 3.
        QTest::newRow("a backup with missing folders ends the other causes")
            << QStringList{"failed@0", "missing@1", "failed@2", "missing@3"}
            << QStringList{"Backup failed", "Folders not found", "Backup failed", "-"};
    }
    void each_cause_is_told_once_until_a_backup_succeeds()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, told);
        FailureNotices notices;
        QStringList titles;
        for (const QString& event : events)
            titles << title_or_dash(feed(notices, event));
        QCOMPARE(titles, told);
    }

    void a_notice_names_its_cause_in_a_sentence()
    {
        FailureNotices notices;
        const std::optional<FailureNotice> notice = notices.pass_ended(BackupThread::Outcome::QuotaExhausted, START);
        // QVERIFY leaves the function when there is no notice, so the lines below never read an
        // empty optional.
        QVERIFY(notice);
        QCOMPARE(notice->cause, FailureNotice::Cause::QuotaExhausted);
        QCOMPARE(notice->message,
                 QStringLiteral("New and changed files are not backed up until there is free space in your storage."));
    }
};

QTEST_GUILESS_MAIN(TestFailureNotices)
#include "tst_failurenotices.moc"
