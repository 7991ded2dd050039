/*
 * Drives PanelStatus against a temporary home and a scoped clock, and checks the PanelView that
 * each refresh returns. The tests write status texts, settings or files, call refresh with a flag
 * that says whether a backup runs, and compare the texts, the picture and the paused flag. The
 * global configuration, the files in the home and the clock are shared state, so init sets them up
 * anew before each test and data row, and cleanup drops the clock and the home.
 */
#include "backup/backuppause.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/paths.h"
#include "core/status.h"
#include "panel/panelstatus.h"
#include "scopedoverrides.h"
#include "temphome.h"

#include <QFile>
#include <QTest>

using namespace corvantis;

namespace {

// The expected texts hang on this moment: 3600 seconds later reads as 10:00 AM, and a file stamped
// 72 hours earlier is exactly three days old.
const QDateTime START(QDate(2026, 12, 15), QTime(9, 0));

}  // namespace

class TestPanelStatus : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        clock_.emplace(START);
        // The configuration is global and outlives a test, so values an earlier one set, such as
        // the schedule Weekly, are cleared before the core starts on the new home.
        config().reset(IniDocument());
        QVERIFY(initialize_core().ok());
        config().set(key::USERNAME, QStringLiteral("alice"));
        config().set(key::BACKUP_SCHEDULE, QStringLiteral("Automatic"));
    }
    void cleanup()
    {
        clock_.reset();
        home_.reset();
    }

    void a_refresh_shows_what_the_backup_side_wrote()
    {
        // Built before the texts are written, so they can only arrive through refresh and not
        // through the constructor.
        PanelStatus status;
        save_last_backed_up(QStringLiteral("You are backed up as of 09:00 AM on Dec 15 2026"));
        save_selected_files(QStringLiteral("1,204 files / 3.10 MB"));
        save_current_status(QStringLiteral("Idle"));
        const PanelView idle = status.refresh(false);
        QCOMPARE(idle.last_backed_up, QStringLiteral("You are backed up as of 09:00 AM on Dec 15 2026"));
        QCOMPARE(idle.selected_files, QStringLiteral("1,204 files / 3.10 MB"));
        QCOMPARE(idle.current_status, QStringLiteral("Idle"));
        QCOMPARE(idle.schedule, QStringLiteral("Automatic"));
        QCOMPARE(idle.backup_button, QStringLiteral("Backup Now"));
        QCOMPARE(idle.progress, PanelView::Picture::Check);
        QVERIFY(idle.account_link.contains(QStringLiteral(">Account: alice</span></a>")));

        // The next tick sees a rewrite at once, also one that keeps the size of the text.
        save_current_status(QStringLiteral("Ready"));
        // The button and the picture turn on the flag passed in, while the status text still comes
        // from what was saved, which says nothing of a running backup.
        const PanelView running = status.refresh(true);
        QCOMPARE(running.current_status, QStringLiteral("Ready"));
        QCOMPARE(running.backup_button, QStringLiteral("Stop Backup"));
        QCOMPARE(running.progress, PanelView::Picture::Arrow);
    }

    // A backup that left chosen folders out shows a warning, not the check mark, until a backup
    // finds them all again; the tray's tool tip carries the same word.
    void folders_left_out_are_not_a_clean_success_data()
    {
        QTest::addColumn<QStringList>("not_found");
        QTest::addColumn<bool>("running");
        // The picture travels as an int, so the enum needs no registration as a meta type; the
        // test casts the view's value the same way.
        QTest::addColumn<int>("picture");
        QTest::newRow("everything found") << QStringList() << false << int(PanelView::Picture::Check);
        QTest::newRow("a folder left out")
            << QStringList{"/home/a/Photos"} << false << int(PanelView::Picture::Warning);
        // A running backup outranks the warning: the same folder is left out, yet the arrow is
        // expected.
        QTest::newRow("a backup runs") << QStringList{"/home/a/Photos"} << true << int(PanelView::Picture::Arrow);
    }
    void folders_left_out_are_not_a_clean_success()
    {
        QFETCH(QStringList, not_found);
        QFETCH(bool, running);
        QFETCH(int, picture);
        const QString last = QStringLiteral("Backed up as of 09:00 AM on Dec 15 2026, but some folders were not found");
        save_last_backed_up(last);
        save_not_found(not_found);
        PanelStatus status;
        const PanelView view = status.refresh(running);
        QCOMPARE(int(view.progress), picture);
        QCOMPARE(view.tray_tip, QStringLiteral("Corvantis\n") + last);
        // An empty list takes the warning back on the same object, so refresh may not hold on to
        // the earlier list.
        save_not_found({});
        QCOMPARE(status.refresh(running).progress, running ? PanelView::Picture::Arrow : PanelView::Picture::Check);
    }

    void a_change_of_the_configuration_on_disk_shows_at_the_next_tick()
    {
        PanelStatus status;
        // This first refresh makes the object see the old value, so the last check proves that a
        // later change on disk is picked up.
        QCOMPARE(status.refresh(false).schedule, QStringLiteral("Automatic"));
        IniDocument edited;
        // Merging the file first keeps its other keys when the document is written back; the edit
        // bypasses config(), so refresh has to notice the file itself.
        QVERIFY(edited.merge_file(CONFIG_PATH()));
        edited.set(key::BACKUP_SCHEDULE, QStringLiteral("Manual"));
        QVERIFY(edited.write_file(CONFIG_PATH(), QStringLiteral("\n")));
        QCOMPARE(status.refresh(false).schedule, QStringLiteral("Manual"));
    }

    void an_unknown_schedule_word_is_shown_as_stored()
    {
        // A word other than the Automatic and Manual used elsewhere here has to pass through
        // unchanged, not give way to a default.
        config().set(key::BACKUP_SCHEDULE, QStringLiteral("Weekly"));
        PanelStatus status;
        QCOMPARE(status.refresh(false).schedule, QStringLiteral("Weekly"));
    }

    void missing_status_files_show_empty_texts()
    {
        PanelStatus status;
        const PanelView view = status.refresh(false);
        // No save function has run in this test. A null and an empty QString compare equal, so
        // either one passes.
        QCOMPARE(view.last_backed_up, QString());
        QCOMPARE(view.current_status, QString());
    }

    void a_pause_shows_its_end_and_ends_by_itself()
    {
        PanelStatus status;
        save_current_status(QStringLiteral("Idle"));
        QVERIFY(pause_backups(START.addSecs(3600)));
        PanelView view = status.refresh(false);
        // The pause text stands in for the saved Idle, which shows again for a running backup and
        // once the pause is over.
        QCOMPARE(view.current_status, QStringLiteral("Paused until 10:00 AM"));
        QVERIFY(view.paused);
        // A backup the person started meanwhile tells its own progress.
        QCOMPARE(status.refresh(true).current_status, QStringLiteral("Idle"));

        clock_.reset();
        // One second past the end of the pause. Nothing resumes the backups here, so the passing
        // of time alone has to end it.
        clock_.emplace(START.addSecs(3601));
        view = status.refresh(false);
        QCOMPARE(view.current_status, QStringLiteral("Idle"));
        QVERIFY(!view.paused);
    }

    // Once the last backup is more than three days old, the panel's status says how old while no
    // backup runs; a new last-backed-up text ends it.
    void an_overdue_backup_shows_its_age_data()
    {
        QTest::addColumn<int>("hours_ago");
        QTest::addColumn<QString>("age");
        // Exactly 72 hours is not yet overdue, and an empty age stands for no second line. At 73
        // hours the age appears in whole days: 73 / 24 gives 3.
        QTest::newRow("three days") << 72 << QString();
        QTest::newRow("three days and an hour") << 73 << "Last backup 3 days ago";
        QTest::newRow("a week") << 7 * 24 << "Last backup 7 days ago";
    }
    void an_overdue_backup_shows_its_age()
    {
        QFETCH(int, hours_ago);
        QFETCH(QString, age);
        const QString text = QStringLiteral("You are backed up as of 09:00 AM on Dec 10 2026");
        save_last_backed_up(text);
        // The age comes from the file's modification time, not from the date in the text: the text
        // says Dec 10 in each row, five days before START, yet the 72-hour row expects no age.
        QFile file(LAST_BACKED_UP_PATH());
        // Setting a file time needs an open file, and ReadWrite opens it without cutting off the
        // text.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(START.addSecs(-qint64(hours_ago) * 3600), QFileDevice::FileModificationTime));
        file.close();
        save_current_status(QStringLiteral("Idle"));
        PanelStatus status;
        QCOMPARE(status.refresh(false).current_status,
                 age.isEmpty() ? QStringLiteral("Idle") : QStringLiteral("Idle\n") + age);
        QCOMPARE(status.refresh(true).current_status, QStringLiteral("Idle"));

        // A backup writes the text anew: the age counts from then.
        save_last_backed_up(text);
        clock_.reset();
        // The rewritten file is stamped with the system's real time, so the clock moves to the
        // real present; measured against START, the age would depend on the day the test runs.
        clock_.emplace(QDateTime::currentDateTime());
        QCOMPARE(status.refresh(false).current_status, QStringLiteral("Idle"));
    }

    void a_user_name_is_shown_as_text_not_as_mark_up()
    {
        config().set(key::USERNAME, QStringLiteral("<b>eve</b>"));
        PanelStatus status;
        const QString link = status.refresh(false).account_link;
        // The name lands inside the link's mark-up, so its angle brackets have to arrive as
        // entities; left raw, they would turn the name bold.
        QVERIFY2(link.contains(QStringLiteral("Account: &lt;b&gt;eve&lt;/b&gt;")), qPrintable(link));
    }

private:
    // Qt Test runs all the tests on one object, so both members are held in a way that lets init
    // replace them.
    std::unique_ptr<test::TempHome> home_;
    std::optional<test::ScopedClock> clock_;
};

// Starts a QCoreApplication without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestPanelStatus)
#include "tst_panelstatus.moc"
