#include "backup/backuppause.h"
#include "backup/backupthread.h"
#include "backupfixture.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/constants.h"
#include "core/deployment.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/worker.h"
#include "fakeengine.h"
#include "keyringtestmain.h"
#include "panel/mainwindow.h"
#include "panel/systemtrayicon.h"
#include "recordingcommandrunner.h"
#include "scopedoverrides.h"
#include "scriptedinteraction.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <csignal>

using namespace corvantis;

namespace {

constexpr int CYCLE_TIMEOUT_MS = 120000;

QString button_text(MainWindow& window)
{
    return window.findChild<QPushButton*>("backup_now_button")->text();
}

// Runs the event loop until the window ends it; returns the code it ended it with.
int run_until_the_window_ends_the_loop(const std::function<void()>& action)
{
    QTimer::singleShot(0, action);
    QTimer::singleShot(CYCLE_TIMEOUT_MS, [] { QCoreApplication::exit(-1); });
    return QCoreApplication::exec();
}

// An engine whose backup shows one progress line and then waits, so a child stays running.
QString long_backup()
{
    return test::FakeEngine::scripted_backup(
        {R"({"message_type":"status","percent_done":0.1,"files_done":1,"bytes_done":10})", "SLEEP 60"});
}

bool process_gone(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == -1;
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        client_ = std::make_unique<test::InitializedClient>();
        QVERIFY2(client_->ready(), qPrintable(client_->error()));
        // No pass starts by itself: each test starts what it needs.
        config().set(key::BACKUP_SCHEDULE, QStringLiteral("Manual"));
    }
    void cleanup()
    {
        QCOMPARE(wait_for_workers(QDeadlineTimer(CYCLE_TIMEOUT_MS)), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        client_.reset();
    }

    void a_refresh_shows_the_status_texts_and_the_account()
    {
        MainWindow window;
        save_current_status(QStringLiteral("Preparing for backup"));
        save_selected_files(QStringLiteral("3 files / 8.79 KB"));
        window.update_status();
        QCOMPARE(window.findChild<QLabel*>("current_status_label")->text(), QStringLiteral("Preparing for backup"));
        QCOMPARE(window.findChild<QLabel*>("selected_for_backup_label")->text(), QStringLiteral("3 files / 8.79 KB"));
        QCOMPARE(window.findChild<QLabel*>("backup_schedule_label")->text(), QStringLiteral("Manual"));
        QVERIFY(window.findChild<QLabel*>("login_label")->text().contains(QStringLiteral("Account: alice")));
        QCOMPARE(button_text(window), QStringLiteral("Backup Now"));
        QVERIFY(QFile::exists(HEARTBEAT_PATH()));
    }

    void the_first_window_tells_that_backing_up_has_begun()
    {
        test::ScriptedInteraction person;
        MainWindow window(true);
        QCOMPARE(person.dialogs(), QStringList{QStringLiteral("BackupStartedDialog")});
        QVERIFY(client_->general_log().contains(QStringLiteral(" INFO Inside MainWindow inside first_time\n")));
        QVERIFY(window.tray()->isVisible());
    }

    void backup_now_on_manual_runs_one_pass_with_the_real_engine()
    {
        const int before = client_->snapshots().size();
        MainWindow window;
        emit window.findChild<QPushButton*>("backup_now_button")->pressed();
        QTRY_VERIFY_WITH_TIMEOUT(get_current_status() == QStringLiteral("Idle")
                                     && client_->snapshots().size() == before + 1,
                                 CYCLE_TIMEOUT_MS);
        window.update_status();
        QCOMPARE(button_text(window), QStringLiteral("Backup Now"));
        QVERIFY(get_last_backed_up().startsWith(QStringLiteral("You are backed up as of ")));
    }

    void stop_backup_shows_until_the_pass_has_ended()
    {
        const test::FakeEngine engine(long_backup());
        MainWindow window;
        emit window.findChild<QPushButton*>("backup_now_button")->pressed();
        QTRY_VERIFY_WITH_TIMEOUT(window.backup_thread()->backup_running() && engine.last_pid() > 0, CYCLE_TIMEOUT_MS);
        window.update_status();
        QCOMPARE(button_text(window), QStringLiteral("Stop Backup"));
        QCOMPARE(window.findChild<QLabel*>("arrow_label")->pixmap().size(), QSize(50, 50));

        emit window.findChild<QPushButton*>("backup_now_button")->pressed();
        QTRY_VERIFY_WITH_TIMEOUT(process_gone(engine.last_pid()), CYCLE_TIMEOUT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!window.backup_thread()->backup_running(), CYCLE_TIMEOUT_MS);
        window.update_status();
        QCOMPARE(button_text(window), QStringLiteral("Backup Now"));
        QCOMPARE(window.findChild<QLabel*>("arrow_label")->pixmap().size(), QSize(20, 20));
    }

    void a_backup_without_progress_for_eight_hours_is_restarted()
    {
        const test::FakeEngine engine(long_backup());
        test::ScopedClock clock(QDateTime::currentDateTime());
        MainWindow window;
        emit window.findChild<QPushButton*>("backup_now_button")->pressed();
        QTRY_VERIFY_WITH_TIMEOUT(window.backup_thread()->backup_running() && engine.last_pid() > 0, CYCLE_TIMEOUT_MS);
        window.update_status();
        const QDateTime start = current_time();
        clock.set(start.addSecs(8 * 3600));
        window.update_status();
        QVERIFY2(!process_gone(engine.last_pid()), "eight hours exactly are not too long");
        clock.set(start.addSecs(8 * 3600 + 1));
        window.update_status();
        QTRY_VERIFY_WITH_TIMEOUT(process_gone(engine.last_pid()), CYCLE_TIMEOUT_MS);
        QVERIFY(client_->general_log().contains(QStringLiteral(" INFO Backup restarted.\n")));
    }

    void logout_keeps_the_configuration_for_the_user_and_asks_for_a_restart()
    {
        test::ScriptedInteraction person;
        person.answer_next_question(true);
        const test::ScopedPlatformIdentity identity(QStringLiteral("darwin"));
        test::RecordingCommandRunner runner;
        MainWindow window;
        QCOMPARE(run_until_the_window_ends_the_loop([&window] { window.logout(); }), APPLICATION_RESTART_CODE);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Logout"));
        QVERIFY(!QFile::exists(CONFIG_PATH()));
        IniDocument copy;
        QVERIFY(copy.merge_file(user_config_path(QStringLiteral("alice"))));
        QCOMPARE(copy.get(key::INITIALIZED), std::optional<QString>(QStringLiteral("yes")));
        QCOMPARE(copy.get(key::AUTH_TOKEN), std::optional<QString>(QString()));
        QVERIFY(runner.commands().contains(QStringList({"launchctl", "unload", KEEP_ALIVE_PLIST_DEST_PATH()})));
        QVERIFY(client_->general_log().contains(QStringLiteral(" INFO Logout from account.\n")));
    }

    void logout_answered_no_changes_nothing()
    {
        test::ScriptedInteraction person;
        MainWindow window;
        window.logout();
        QVERIFY(QFile::exists(CONFIG_PATH()));
        QCOMPARE(person.boxes().size(), 1);
    }

    void quit_stops_the_running_child_and_ends_the_loop()
    {
        const test::FakeEngine engine(long_backup());
        test::ScriptedInteraction person;
        person.answer_next_question(true);
        MainWindow window;
        emit window.findChild<QPushButton*>("backup_now_button")->pressed();
        QTRY_VERIFY_WITH_TIMEOUT(window.backup_thread()->backup_running() && engine.last_pid() > 0, CYCLE_TIMEOUT_MS);
        QCOMPARE(run_until_the_window_ends_the_loop([&window] { window.quit_application(); }), 0);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Quit Corvantis?"));
        QTRY_VERIFY_WITH_TIMEOUT(process_gone(engine.last_pid()), CYCLE_TIMEOUT_MS);
    }

    void restore_files_asks_for_the_password_then_opens_this_computers_backups()
    {
        test::ScriptedInteraction person;
        MainWindow window;
        emit window.findChild<QPushButton*>("restore_button")->pressed();
        QCOMPARE(person.dialogs(), QStringList{QStringLiteral("LoginDialog")});

        person.handle_next_dialog([](QDialog& verification) {
            verification.accept();
            return verification.result();
        });
        QStringList box_titles;
        person.handle_next_dialog([&person, &box_titles](QDialog& restore) {
            // The stored password opens the repository: it has no backup yet, which the dialog says.
            if (!QTest::qWaitFor([&person] { return !person.boxes().isEmpty(); }, CYCLE_TIMEOUT_MS))
                return restore.result();
            for (const MessageBox& box : person.boxes())
                box_titles << box.title;
            return restore.result();
        });
        emit window.findChild<QPushButton*>("restore_button")->pressed();
        QCOMPARE(person.dialogs(), (QStringList{"LoginDialog", "LoginDialog", "RestoreDialog"}));
        QCOMPARE(box_titles, QStringList{QStringLiteral("No Backups Found")});
    }

    void a_pause_from_the_tray_shows_until_when_and_resume_ends_it()
    {
        MainWindow window;
        QMenu* pause = window.tray()->contextMenu()->findChild<QMenu*>("pause_menu");
        pause->findChild<QAction*>("pause_hour_action")->trigger();
        QVERIFY(backups_paused_until());
        QVERIFY(window.findChild<QLabel*>("current_status_label")->text().startsWith("Paused until "));
        QVERIFY(pause->findChild<QAction*>("resume_action")->isVisible());

        pause->findChild<QAction*>("resume_action")->trigger();
        QCOMPARE(backups_paused_until(), std::nullopt);
        QVERIFY(!window.findChild<QLabel*>("current_status_label")->text().startsWith("Paused until "));
        QVERIFY(!pause->findChild<QAction*>("resume_action")->isVisible());
    }

    void the_developer_shortcut_opens_the_developer_dialog()
    {
        test::ScriptedInteraction person;
        MainWindow window;
        auto* shortcut = window.findChild<QShortcut*>();
        QCOMPARE(shortcut->key(), QKeySequence(QStringLiteral("Ctrl+Shift+D")));
        emit shortcut->activated();
        QCOMPARE(person.dialogs(), QStringList{QStringLiteral("DeveloperDialog")});
    }

    void a_refused_sign_in_after_an_api_error_ends_the_loop()
    {
        test::ScriptedInteraction person;
        MainWindow window;
        QCOMPARE(run_until_the_window_ends_the_loop([&window] { window.api_error(); }), 0);
        QCOMPARE(person.dialogs(), QStringList{QStringLiteral("LoginDialog")});
    }

    void an_exhausted_quota_is_told_and_the_login_page_opened()
    {
        test::ScriptedInteraction person;
        MainWindow window;
        QCOMPARE(run_until_the_window_ends_the_loop([&window] { window.space_limit(); }), 0);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Free space exhausted"));
        QCOMPARE(person.opened_urls(), QList<QUrl>{QUrl(LOGIN_URL())});
    }

private:
    std::unique_ptr<test::InitializedClient> client_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
