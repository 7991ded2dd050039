/*
 * Checks which backup notices FailureNotices gives and when it stays silent. Most tests are
 * tables: a row lists events as short strings and the title expected after each, Feed turns every
 * string into a call on one FailureNotices object, and title_or_dash turns the answer into text to
 * compare. State builds up inside that object along a row, so the order of events matters, and
 * each row starts with a new object. Time is passed in as numbers, so days go by without waiting.
 * The remaining tests call the object directly and check the cause and the message text.
 */
#include "backup/failurenotices.h"

#include <QTest>

using namespace corvantis;

namespace {

// A fixed point in time: both the last backup and the "now" of the overdue checks derive from it,
// so the span between them does not depend on when the test runs.
const QDateTime START(QDate(2026, 12, 15), QTime(9, 0));

// The events of one test: "outcome@hours" for a pass that ended so many hours of time awake after
// START, "stuck", "overdue@hours" for the overdue check that many hours awake after a last backup at
// START, and "slept@hours" for a sleep that long, which moves the wall clock alone.
class Feed {
public:
    explicit Feed(FailureNotices& notices)
        : notices_(notices)
    {
    }

    std::optional<FailureNotice> operator()(const QString& event)
    {
        // Handled before the split because this event carries no hours.
        if (event == QLatin1String("stuck"))
            return notices_.backup_stuck();
        const QStringList parts = event.split(u'@');
        // value(1) gives an empty string when there is no "@", which converts to 0 hours instead
        // of failing.
        const qint64 hours = parts.value(1).toLongLong();
        const QString outcome = parts.first();
        // A sleep calls nothing on the notices; it only shifts the wall clock of later overdue
        // checks, and its own entry in the expected list is a dash.
        if (outcome == QLatin1String("slept")) {
            slept_hours_ += hours;
            return std::nullopt;
        }
        const std::chrono::milliseconds awake = std::chrono::hours(hours);
        // Only this check sees the slept hours, because it compares wall-clock times. After
        // "slept@80", "overdue@0" asks at START plus 80 hours, while a pass ending "@0" still
        // reports 0 hours awake.
        if (outcome == QLatin1String("overdue"))
            return notices_.overdue(START, START.addSecs((hours + slept_hours_) * 3600), HeldBack{});
        if (outcome == QLatin1String("succeeded"))
            return notices_.pass_ended(BackupThread::Outcome::Succeeded, awake);
        if (outcome == QLatin1String("quota"))
            return notices_.pass_ended(BackupThread::Outcome::QuotaExhausted, awake);
        if (outcome == QLatin1String("unreachable"))
            return notices_.pass_ended(BackupThread::Outcome::ServiceUnreachable, awake);
        if (outcome == QLatin1String("missing"))
            return notices_.pass_ended(BackupThread::Outcome::FoldersMissing, awake);
        // Any word not matched above lands here, not just "failed", so a new kind of event needs
        // its own branch before this line.
        return notices_.pass_ended(BackupThread::Outcome::Failed, awake);
    }

private:
    // Not owned: the object must outlive the Feed, which is why the tests declare it first.
    FailureNotices& notices_;
    // Adds up over a row, so several sleeps count together and none is ever taken back.
    qint64 slept_hours_ = 0;
};

// Silence becomes a visible entry, which keeps one title per event and makes a notice given at the
// wrong step show up as a mismatch.
QString title_or_dash(const std::optional<FailureNotice>& notice)
{
    return notice ? notice->title : QStringLiteral("-");
}

}  // namespace

// Qt Test runs each slot that has a partner ending in _data once per row of that partner's table.
class TestFailureNotices : public QObject {
    Q_OBJECT
private slots:
    // More than three days without a backup is told once a day, however often the panel asks; a
    // backup that succeeds ends it, a failing one does not.
    void an_overdue_backup_is_told_once_a_day_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("told");
        // The limit is exclusive: exactly 72 hours says nothing, 73 hours does, and the title
        // counts whole days.
        QTest::newRow("three days are not overdue")
            << QStringList{"overdue@72", "overdue@73"} << QStringList{"-", "No backup for 3 days"};
        // The day runs from the notice given: 103 is 23 hours after 80 and stays silent, 104 is 24
        // hours after and is told, with 104 / 24 rounded down to 4 days.
        QTest::newRow("once a day") << QStringList{"overdue@80", "overdue@90", "overdue@103", "overdue@104"}
                                    << QStringList{"No backup for 3 days", "-", "-", "No backup for 4 days"};
        QTest::newRow("a failure does not end it") << QStringList{"overdue@80", "failed@81", "overdue@82"}
                                                   << QStringList{"No backup for 3 days", "Backup failed", "-"};
        // Feed keeps START as the last backup even after a success, so the check at 82 is still
        // overdue. It is told only 2 hours after the previous notice because the success cleared
        // the daily wait.
        QTest::newRow("a success ends it") << QStringList{"overdue@80", "succeeded@81", "overdue@82"}
                                           << QStringList{"No backup for 3 days", "-", "No backup for 3 days"};
    }
    void an_overdue_backup_is_told_once_a_day()
    {
        QFETCH(QStringList, events);
        FailureNotices notices;
        Feed feed(notices);
        QStringList titles;
        for (const QString& event : std::as_const(events))
            titles << title_or_dash(feed(event));
        QTEST(titles, "told");
    }

    void an_overdue_notice_names_the_reason_and_offers_a_backup_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("deferral");  // -1: none
        QTest::addColumn<int>("failing");  // 0: no pass failed, 1: the last failed, 2: it found no service
        QTest::addColumn<QString>("reason");
        // The rows set several reasons at once to pin down which one wins: paused goes before
        // manual, manual before a deferral, and a deferral before failed passes.
        QTest::newRow("paused") << true << true << 0 << 1 << "Backups are paused.";
        QTest::newRow("manual") << false << true << 0 << 1 << "Backups are set to Manual.";
        QTest::newRow("metered") << false << false << int(Deferral::UnmeteredConnection) << 1
                                 << "Backups are waiting for an unmetered connection.";
        QTest::newRow("battery") << false << false << int(Deferral::MainsPower) << 0
                                 << "Backups are waiting for mains power.";
        QTest::newRow("failing") << false << false << -1 << 1 << "The last backups failed.";
        QTest::newRow("service out of reach")
            << false << false << -1 << 2 << "Corvantis cannot reach its service. Check your internet connection.";
        QTest::newRow("nothing known") << false << false << -1 << 0
                                       << "The computer was off or asleep when backups were due.";
    }
    void an_overdue_notice_names_the_reason_and_offers_a_backup()
    {
        QFETCH(bool, paused);
        QFETCH(bool, manual);
        QFETCH(int, deferral);
        QFETCH(int, failing);
        QFETCH(QString, reason);
        FailureNotices notices;
        // The returned notice is ignored; the call only leaves a failed pass behind for the
        // overdue notice to explain.
        if (failing == 1)
            notices.pass_ended(BackupThread::Outcome::Failed, std::chrono::milliseconds(0));
        if (failing == 2)
            notices.pass_ended(BackupThread::Outcome::ServiceUnreachable, std::chrono::milliseconds(0));
        HeldBack held{paused, manual, std::nullopt};
        // A value of -1 leaves the deferral empty. Zero is a real Deferral value, so it cannot
        // stand for none.
        if (deferral >= 0)
            held.deferral = Deferral(deferral);
        const std::optional<FailureNotice> notice = notices.overdue(START, START.addDays(5), held);
        QVERIFY(notice);
        QCOMPARE(notice->cause, FailureNotice::Cause::Overdue);
        QCOMPARE(notice->title, QStringLiteral("No backup for 5 days"));
        QCOMPARE(notice->message, reason + QStringLiteral(" Click here to back up now."));
    }

    void each_cause_is_told_once_until_a_backup_succeeds_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("a failure, told once")
            << QStringList{"failed@0", "failed@1", "failed@2"} << QStringList{"Backup failed", "-", "-"};
        QTest::newRow("a success lets the same cause be told again")
            << QStringList{"failed@0", "succeeded@1", "failed@2"} << QStringList{"Backup failed", "-", "Backup failed"};
        // Causes are remembered separately: being told of a full storage or a stuck backup does
        // not make an earlier cause new again.
        QTest::newRow("different causes are each told")
            << QStringList{"failed@0", "quota@1", "stuck", "quota@2", "stuck"}
            << QStringList{"Backup failed", "Backup storage is full", "Backup stuck", "-", "-"};
        QTest::newRow("a service out of reach is told after a day")
            << QStringList{"unreachable@0", "unreachable@1", "unreachable@23", "unreachable@24", "unreachable@25"}
            << QStringList{"-", "-", "-", "Backups are not running", "-"};
        // The failed pass at 20 shows the service was reached, so counting restarts at 21: 30 is 9
        // hours in, 45 is exactly 24.
        QTest::newRow("reaching the service starts the day over")
            << QStringList{"unreachable@0", "failed@20", "unreachable@21", "unreachable@30", "unreachable@45"}
            << QStringList{"-", "Backup failed", "-", "-", "Backups are not running"};
        QTest::newRow("a sleep is not time out of reach")
            << QStringList{"unreachable@0", "slept@30", "unreachable@0", "unreachable@1", "unreachable@24"}
            << QStringList{"-", "-", "-", "-", "Backups are not running"};
        // The first check is at 80 wall-clock hours. By 25 hours awake the service's own notice
        // would be due, yet it stays silent. The last check is at 80 + 26 = 106 hours, hence 4
        // days.
        QTest::newRow("an overdue notice tells the service out of reach, so its own notice is not told")
            << QStringList{"unreachable@0", "slept@80", "overdue@0", "unreachable@0", "unreachable@25", "overdue@26"}
            << QStringList{"-", "-", "No backup for 3 days", "-", "-", "No backup for 4 days"};
        // The checks fall at 74, 97 and 98 wall-clock hours. All are past three days, but only the
        // last, 24 hours after the first, is told.
        QTest::newRow("after the service's notice the overdue notice waits a day")
            << QStringList{"unreachable@0", "unreachable@24", "slept@50", "overdue@24", "overdue@47", "overdue@48"}
            << QStringList{"-", "Backups are not running", "-", "-", "-", "No backup for 4 days"};
        QTest::newRow("successes tell nothing") << QStringList{"succeeded@0", "succeeded@1"} << QStringList{"-", "-"};
        QTest::newRow("missing folders are told once until every folder is found")
            << QStringList{"missing@0", "missing@1", "succeeded@2", "missing@3"}
            << QStringList{"Folders not found", "-", "-", "Folders not found"};
        // Clearing works one way: missing folders let the failure at 2 be told again, while that
        // failure does not let missing folders be told again at 3.
        QTest::newRow("a backup with missing folders ends the other causes")
            << QStringList{"failed@0", "missing@1", "failed@2", "missing@3"}
            << QStringList{"Backup failed", "Folders not found", "Backup failed", "-"};
    }
    void each_cause_is_told_once_until_a_backup_succeeds()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, told);
        FailureNotices notices;
        Feed feed(notices);
        QStringList titles;
        for (const QString& event : events)
            titles << title_or_dash(feed(event));
        QCOMPARE(titles, told);
    }

    void a_notice_names_its_cause_in_a_sentence()
    {
        FailureNotices notices;
        const std::optional<FailureNotice> notice
            = notices.pass_ended(BackupThread::Outcome::QuotaExhausted, std::chrono::milliseconds(0));
        QVERIFY(notice);
        QCOMPARE(notice->cause, FailureNotice::Cause::QuotaExhausted);
        QCOMPARE(notice->message,
                 QStringLiteral("New and changed files are not backed up until there is free space in your storage."));
    }

    // The person learns which folders are missing from the notice itself, without a window.
    void a_notice_of_missing_folders_names_them_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("named");
        QTest::newRow("one") << QStringList{"/home/ann/Thesis"} << "/home/ann/Thesis";
        QTest::newRow("three") << QStringList{"/a", "/b b", "/c"} << "/a; /b b; /c";
        // Three paths are named and the rest shrink to an ellipsis; the row above shows that
        // exactly three get none.
        QTest::newRow("more than a notice holds") << QStringList{"/a", "/b", "/c", "/d", "/e"} << "/a; /b; /c; …";
    }
    void a_notice_of_missing_folders_names_them()
    {
        QFETCH(QStringList, missing);
        QFETCH(QString, named);
        FailureNotices notices;
        // The third argument carries the paths that end up in the message; the other calls leave
        // it out.
        const std::optional<FailureNotice> notice
            = notices.pass_ended(BackupThread::Outcome::FoldersMissing, std::chrono::milliseconds(0), missing);
        QVERIFY(notice);
        QCOMPARE(notice->message, "These folders you chose to back up were not found and are not backed up: " + named);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFailureNotices)
#include "tst_failurenotices.moc"
