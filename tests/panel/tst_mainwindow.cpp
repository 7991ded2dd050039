/*
 * Drives the main window through its buttons, tray menu and shortcut, and checks its texts, its
 * dialogs, the files and the way the main loop ends. Status texts reach the window through the
 * status files: either a save makes it follow, or a test calls update_status().
 * ScriptedInteraction stands in for the person, and its answers and handlers have to be set before
 * the action that needs them. Backups run with the real engine or with a fake one that stays busy,
 * so that stopping and quitting meet a running child.
 */
#include "backup/backuppause.h"
#include "backup/backupthread.h"
#include "backupfixture.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/constants.h"
#include "core/deployment.h"
#include "core/keyring.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/programend.h"
#include "core/status.h"
#include "core/worker.h"
#include "engine/foldermapstore.h"
#include "fakeengine.h"
#include "keyringtestmain.h"
#include "panel/mainwindow.h"
#include "panel/settingsdialog.h"
#include "panel/systemtrayicon.h"
#include "program/terminationsignals.h"
#include "recordingcommandrunner.h"
#include "scopedoverrides.h"
#include "scriptedinteraction.h"

#include <QAction>
#include <QApplication>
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
#include <thread>

using namespace corvantis;

namespace {

// The longest that a wait for a pass, its engine or the main loop may last; the waits end as soon
// as their condition holds.
constexpr int CYCLE_TIMEOUT_MS = 120000;

QString button_text(MainWindow& window)
{
    return window.findChild<QPushButton*>("backup_now_button")->text();
}

// Runs the main loop as the program does until the window ends it; returns the code it ended it
// with, or -1 when nothing ended it.
int run_until_the_window_ends_the_loop(const std::function<void()>& action)
{
    // A zero timer fires only once events are processed, so the action meets a running loop, as it
    // would in the program.
    QTimer::singleShot(0, action);
    // Without this guard a window that never ends the loop would hang the test. The timer is
    // local, so it cannot fire into a later test once the loop has returned.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(CYCLE_TIMEOUT_MS);
    return run_main_loop();
}

// Triggers the tray menu's entry with this object name.
void choose_in_tray(MainWindow& window, const char* action)
{
    // The entry is triggered directly, so the menu need not be open on the screen.
    window.tray()->contextMenu()->findChild<QAction*>(QLatin1String(action))->trigger();
}

// An engine whose backup shows one progress line and then waits, so a child stays running.
QString long_backup()
{
    // The sleep keeps the child alive long enough for a test to stop the pass or quit while it
    // runs.
    return test::FakeEngine::scripted_backup(
        {R"({"message_type":"status","percent_done":0.1,"files_done":1,"bytes_done":10})", "SLEEP 60"});
}

// Signal 0 sends nothing and only asks whether the process can be signalled; -1 means it cannot.
// The test of pid > 0 has to come first, because kill() takes 0 and negative numbers for groups of
// processes. A child that has ended but has not been collected by its parent still counts as
// present, so this turns true only after that.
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
        // Objects given to deleteLater() go only when such events are delivered. Doing it here,
        // after the workers and before the client is released, keeps them from outliving the
        // client into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        client_.reset();
    }

    // A file named like mark-up shows as its name.
    void status_texts_show_as_written()
    {
        MainWindow window;
        save_current_status(QStringLiteral("Processing <b>bold</b> <a href='x'>link</a>.txt"));
        save_last_backed_up(QStringLiteral("<i>backed up</i>"));
        window.update_status();
        // Left to itself, a QLabel guesses the format and would draw this text as mark-up, without
        // its tags. text() returns the string as it was set in either case, so the format has to
        // be checked by itself.
        for (const char* name : {"current_status_label", "last_backed_up_label", "selected_for_backup_label"})
            QCOMPARE(window.findChild<QLabel*>(name)->textFormat(), Qt::PlainText);
        QCOMPARE(window.findChild<QLabel*>("current_status_label")->text(),
                 QStringLiteral("Processing <b>bold</b> <a href='x'>link</a>.txt"));
    }

    void a_refresh_shows_the_status_texts_and_the_account()
    {
        MainWindow window;
        save_current_status(QStringLiteral("Preparing for backup"));
        save_selected_files(QStringLiteral("3 files / 8.79 KB"));
        // The window is not shown in this test, so the texts below come from this call.
        window.update_status();
        QCOMPARE(window.findChild<QLabel*>("current_status_label")->text(), QStringLiteral("Preparing for backup"));
        QCOMPARE(window.findChild<QLabel*>("selected_for_backup_label")->text(), QStringLiteral("3 files / 8.79 KB"));
        QCOMPARE(window.findChild<QLabel*>("backup_schedule_label")->text(), QStringLiteral("Manual"));
        QVERIFY(window.findChild<QLabel*>("login_label")->text().contains(QStringLiteral("Account: alice")));
        QCOMPARE(button_text(window), QStringLiteral("Backup Now"));
        // The heartbeat file need not be there when the refresh returns, so it is waited for.
        QTRY_VERIFY(QFile::exists(HEARTBEAT_PATH()));
    }

    // The backups write their status from their own thread; the shown panel has it at once, and
    // nothing looks at the files meanwhile: a file changed behind the program's back stays unseen.
    void a_status_write_shows_at_once_and_nothing_looks_meanwhile()
    {
        save_current_status(QStringLiteral("Idle"));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* status = window.findChild<QLabel*>("current_status_label");
        QTRY_COMPARE(status->text(), QStringLiteral("Idle"));

        // Writing the file directly goes round save_current_status(), so the program is not told
        // of the change.
        QFile behind_the_back(CURRENT_STATUS_PATH());
        QVERIFY(behind_the_back.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(behind_the_back.write("Edited by hand") > 0);
        behind_the_back.close();
        // A panel that looked at the file every second or two would have shown the edit by the end
        // of this wait.
        QTest::qWait(2500);
        QCOMPARE(status->text(), QStringLiteral("Idle"));

        // join() returns when the write is done, but the label belongs to the main thread. The
        // change reaches it while the comparison below runs the event loop.
        std::thread([] { save_current_status(QStringLiteral("Preparing for backup")); }).join();
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Preparing for backup"), 5000);
    }

    // A hidden panel leaves its texts as they were and follows only what the tray shows; shown
    // again, it has caught up.
    void a_hidden_panel_follows_only_its_tray()
    {
        save_current_status(QStringLiteral("Idle"));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* status = window.findChild<QLabel*>("current_status_label");
        QTRY_COMPARE(status->text(), QStringLiteral("Idle"));
        window.hide();

        save_current_status(QStringLiteral("Cleaning snapshots"));
        save_last_backed_up(QStringLiteral("You are backed up as of 10:00 AM on Dec 18 2026"));
        // The new tooltip shows that the saves have been handled. Only then does it mean something
        // that the label still says Idle; asked straight after the saves, it could say so simply
        // because the news had not arrived.
        QTRY_COMPARE(window.tray()->toolTip(),
                     QStringLiteral("Corvantis\nYou are backed up as of 10:00 AM on Dec 18 2026"));
        QCOMPARE(status->text(), QStringLiteral("Idle"));

        window.show();
        // There is no wait here: the texts have to be current as soon as show() returns.
        QCOMPARE(status->text(), QStringLiteral("Cleaning snapshots"));
        QCOMPARE(window.findChild<QLabel*>("last_backed_up_label")->text(),
                 QStringLiteral("You are backed up as of 10:00 AM on Dec 18 2026"));
    }

    // A text that changes with time alone changes when it is due, though nothing was written.
    void a_pause_ends_on_the_panel_by_itself()
    {
        save_current_status(QStringLiteral("Idle"));
        // Two seconds leave time to see the paused text first. The second wait below then covers
        // the change back to Idle, with no write in between.
        QVERIFY(pause_backups(current_time().addSecs(2)));
        MainWindow window;
        window.show();
        auto* status = window.findChild<QLabel*>("current_status_label");
        QTRY_VERIFY(status->text().startsWith(QStringLiteral("Paused until ")));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Idle"), 10000);
        QVERIFY(!window.findChild<QPushButton*>("resume_button")->isVisible());
    }

    void the_first_window_tells_that_backing_up_has_begun()
    {
        test::ScriptedInteraction person;
        // The icon is there while the notice is up, not only once it is closed.
        bool tray_while_notice = false;
        // The handler runs while the MainWindow constructor is still at work, before the variable
        // below can be used. The window is therefore reached through the notice's parent, and the
        // flag stays false if that is not a MainWindow.
        person.handle_next_dialog([&](QDialog& notice) {
            const auto* window = qobject_cast<MainWindow*>(notice.parentWidget());
            tray_while_notice = window && window->tray() && window->tray()->isVisible();
            return 1;
        });
        MainWindow window(true);
        QCOMPARE(person.dialogs(), QStringList{QStringLiteral("BackupStartedDialog")});
        QVERIFY(tray_while_notice);
        QVERIFY(client_->general_log().contains(QStringLiteral(" INFO Inside MainWindow inside first_time\n")));
        QVERIFY(window.tray()->isVisible());
    }

    void backup_now_on_manual_runs_one_pass_with_the_real_engine()
    {
        // The count is compared with what the repository holds already, so the test does not rely
        // on an empty one.
        const int before = client_->snapshots().size();
        MainWindow window;
        emit window.findChild<QPushButton*>("backup_now_button")->pressed();
        // Idle alone could also be the state before the pass has begun, and the new snapshot alone
        // could be there before the pass is over. Both together mean that it has finished.
        QTRY_VERIFY_WITH_TIMEOUT(get_current_status() == QStringLiteral("Idle")
                                     && client_->snapshots().size() == before + 1,
                                 CYCLE_TIMEOUT_MS);
        window.update_status();
        QCOMPARE(button_text(window), QStringLiteral("Backup Now"));
        QVERIFY(get_last_backed_up().startsWith(QStringLiteral("You are backed up as of ")));
    }

    void stop_backup_shows_until_the_pass_has_ended()
    {
        // The fake engine has to be in place before the pass starts. Declared before the window,
        // it also outlives it.
        const test::FakeEngine engine(long_backup());
        MainWindow window;
        emit window.findChild<QPushButton*>("backup_now_button")->pressed();
        // The pass can count as running before its engine has started, and the steps below need
        // the child's process number, so both are waited for.
        QTRY_VERIFY_WITH_TIMEOUT(window.backups().backup_running() && engine.last_pid() > 0, CYCLE_TIMEOUT_MS);
        window.update_status();
        QCOMPARE(button_text(window), QStringLiteral("Stop Backup"));
        // The arrow tells the two states apart by its size: 50 by 50 during a pass, 20 by 20 after
        // it.
        QCOMPARE(window.findChild<QLabel*>("arrow_label")->pixmap().size(), QSize(50, 50));

        // While a pass runs, the same button stops it.
        emit window.findChild<QPushButton*>("backup_now_button")->pressed();
        QTRY_VERIFY_WITH_TIMEOUT(process_gone(engine.last_pid()), CYCLE_TIMEOUT_MS);
        // The pass can go on for a moment after its child is gone, so its own end is waited for
        // before the button's text is checked.
        QTRY_VERIFY_WITH_TIMEOUT(!window.backups().backup_running(), CYCLE_TIMEOUT_MS);
        window.update_status();
        QCOMPARE(button_text(window), QStringLiteral("Backup Now"));
        QCOMPARE(window.findChild<QLabel*>("arrow_label")->pixmap().size(), QSize(20, 20));
    }

    void logout_keeps_the_configuration_for_the_user_and_asks_for_a_restart()
    {
        test::ScriptedInteraction person;
        // The answer has to be set before logout() asks; a question without one counts as no.
        person.answer_next_question(true);
        // With darwin as the platform, logout unloads the launchctl entry, and the runner notes
        // that command for the check below.
        const test::ScopedPlatformIdentity identity(QStringLiteral("darwin"));
        test::RecordingCommandRunner runner;
        QVERIFY(QDir().mkpath(FOLDER_MAPS_PATH()));
        // A file inside means that the removal has to deal with a folder that is not empty.
        QFile kept(FOLDER_MAPS_PATH() + "/9-0123abcd.map");
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        MainWindow window;
        QCOMPARE(run_until_the_window_ends_the_loop([&window] { window.logout(); }), APPLICATION_RESTART_CODE);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Logout"));
        // The folder maps kept of this account's backups go with it.
        QVERIFY(!QFileInfo::exists(FOLDER_MAPS_PATH()));
        QVERIFY(!QFile::exists(CONFIG_PATH()));
        // The configuration itself is gone, but a copy under the user's name stays. In it the
        // account still counts as initialized, while the token is present with an empty value;
        // get() returns an optional, so an empty value is not mistaken for a missing key.
        IniDocument copy;
        QVERIFY(copy.merge_file(user_config_path(QStringLiteral("alice"))));
        QCOMPARE(copy.get(key::INITIALIZED), std::optional<QString>(QStringLiteral("yes")));
        QCOMPARE(copy.get(key::AUTH_TOKEN), std::optional<QString>(QString()));
        QVERIFY(runner.commands().contains(QStringList({"launchctl", "unload", KEEP_ALIVE_PLIST_DEST_PATH()})));
        QVERIFY(client_->general_log().contains(QStringLiteral(" INFO Logout from account.\n")));
    }

    void logout_removes_the_account_password_from_the_credential_store()
    {
        // The password has to be there at the start, or its absence after the logout would prove
        // nothing.
        QCOMPARE(get_password_from_keyring(), std::optional<QString>(QStringLiteral("alice-password")));
        test::ScriptedInteraction person;
        person.answer_next_question(true);
        MainWindow window;
        QCOMPARE(run_until_the_window_ends_the_loop([&window] { window.logout(); }), APPLICATION_RESTART_CODE);
        QString error;
        // No password together with an empty error means that the entry is gone; the error is
        // checked so that a failed look-up does not pass for a removal.
        QCOMPARE(get_password_from_keyring(&error), std::nullopt);
        QCOMPARE(error, QString());
        const QString log = client_->general_log();
        QVERIFY(log.contains(QStringLiteral(" INFO Account password removed from the credential store.\n")));
        QVERIFY(!log.contains(QStringLiteral("alice-password")));
    }

    void logout_answered_no_changes_nothing()
    {
        test::ScriptedInteraction person;
        // No answer is set, so the question counts as no. With nothing to end, logout() can be
        // called without the main loop, and the one box is the question itself.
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
        // Quitting must meet a child that is really running, so the test waits for its process
        // number as well as for the pass.
        QTRY_VERIFY_WITH_TIMEOUT(window.backups().backup_running() && engine.last_pid() > 0, CYCLE_TIMEOUT_MS);
        // The code is 0 here, where a logout ends the loop with APPLICATION_RESTART_CODE.
        QCOMPARE(run_until_the_window_ends_the_loop([&window] { window.quit_application(); }), 0);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Quit Corvantis?"));
        // The loop may return before the child is gone, so its end is waited for separately. A
        // child left behind would go on sleeping without the program.
        QTRY_VERIFY_WITH_TIMEOUT(process_gone(engine.last_pid()), CYCLE_TIMEOUT_MS);
    }

    void restore_files_asks_for_the_password_then_opens_this_computers_backups()
    {
        test::ScriptedInteraction person;
        MainWindow window;
        // No handler is set yet, so the password dialog is not accepted and the restore goes no
        // further.
        emit window.findChild<QPushButton*>("restore_button")->pressed();
        QCOMPARE(person.dialogs(), QStringList{QStringLiteral("LoginDialog")});

        // Handlers are used up in the order they are set: this one accepts the password dialog,
        // and the next one gets the restore dialog.
        person.handle_next_dialog([](QDialog& verification) {
            verification.accept();
            return verification.result();
        });
        QStringList box_titles;
        // The box comes only after the repository has been asked, so the handler keeps events
        // running until it is there. If it does not come in time, box_titles stays empty and the
        // comparison at the end fails.
        person.handle_next_dialog([&person, &box_titles](QDialog& restore) {
            // The stored password opens the repository: it has no backup yet, which the dialog says.
            if (!QTest::qWaitFor([&person] { return !person.boxes().isEmpty(); }, CYCLE_TIMEOUT_MS))
                return restore.result();
            for (const MessageBox& box : person.boxes())
                box_titles << box.title;
            return restore.result();
        });
        emit window.findChild<QPushButton*>("restore_button")->pressed();
        // The list covers the whole test: one LoginDialog from the first press, then a LoginDialog
        // and the RestoreDialog from the second.
        QCOMPARE(person.dialogs(), (QStringList{"LoginDialog", "LoginDialog", "RestoreDialog"}));
        QCOMPARE(box_titles, QStringList{QStringLiteral("No Backups Found")});
    }

    void a_pause_from_the_tray_shows_until_when_and_resume_ends_it()
    {
        MainWindow window;
        QMenu* menu = window.tray()->contextMenu();
        menu->findChild<QMenu*>("pause_menu")->findChild<QAction*>("pause_hour_action")->trigger();
        QVERIFY(backups_paused_until());
        // The window is not shown and nothing here calls update_status(), yet the label has
        // changed: choosing a pause refreshes the panel by itself.
        QVERIFY(window.findChild<QLabel*>("current_status_label")->text().startsWith("Paused until "));
        QAction* resume = menu->findChild<QAction*>("resume_action");
        // The entry stays in the menu all the time and is only shown or hidden, so the same
        // pointer serves for both checks.
        QVERIFY(resume->isVisible());

        resume->trigger();
        QCOMPARE(backups_paused_until(), std::nullopt);
        QVERIFY(!window.findChild<QLabel*>("current_status_label")->text().startsWith("Paused until "));
        QVERIFY(!resume->isVisible());
    }

    void the_developer_shortcut_opens_the_developer_dialog()
    {
        test::ScriptedInteraction person;
        MainWindow window;
        auto* shortcut = window.findChild<QShortcut*>();
        // The shortcut is looked up by type alone, so its key is checked before it is used.
        QCOMPARE(shortcut->key(), QKeySequence(QStringLiteral("Ctrl+Shift+D")));
        emit shortcut->activated();
        QCOMPARE(person.dialogs(), QStringList{QStringLiteral("DeveloperDialog")});
    }

    // The tray's menu is not blocked by a modal dialog. A second dialog of the same kind would
    // later save its stale values over the first one's; the open one comes forward instead.
    void a_second_request_raises_the_open_dialog_data()
    {
        // The kind selects how the test below asks, and the list holds the dialogs opened in
        // order. The second request must add nothing to it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("dialogs");
        QTest::newRow("settings from the tray") << "settings" << QStringList{"SettingsDialog"};
        QTest::newRow("restore from the tray") << "restore" << QStringList{"LoginDialog", "RestoreDialog"};
        // The second request comes while the password dialog is still open. That dialog is then
        // turned down, so no RestoreDialog follows.
        QTest::newRow("restore from the tray while the password is checked")
            << "verification" << QStringList{"LoginDialog"};
        QTest::newRow("restore from the settings while the tray's is open")
            << "restore elsewhere" << QStringList{"LoginDialog", "RestoreDialog"};
        QTest::newRow("developer") << "developer" << QStringList{"DeveloperDialog"};
        QTest::newRow("password change") << "password" << QStringList{"SettingsDialog", "ChangePasswordDialog"};
    }
    void a_second_request_raises_the_open_dialog()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, dialogs);
        test::ScriptedInteraction person;
        MainWindow window;
        window.show();
        bool raised = false;
        // Shows the open dialog, puts the panel in front, asks again and sees the open one come forward.
        const auto ask_again = [&window, &raised](QDialog& open, const std::function<void()>& request) {
            open.show();
            // The panel has to be in front first; a dialog that was already active would prove
            // nothing by being active afterwards.
            window.activateWindow();
            if (!QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; }, 5000))
                return int(QDialog::Rejected);
            // The request is made while the first one is still waiting for its dialog, just as a
            // choice in the tray would be.
            request();
            raised = QTest::qWaitFor([&open] { return QApplication::activeWindow() == &open; }, 5000);
            return int(QDialog::Rejected);
        };
        // accept() sets the result that is handed back, which lets the restore go on past the
        // password.
        const auto verified = [](QDialog& verification) {
            verification.accept();
            return verification.result();
        };
        if (kind == "settings") {
            // The handler has to be set before open_settings(), which does not return until its
            // dialog is done.
            person.handle_next_dialog(
                [&](QDialog& open) { return ask_again(open, [&] { choose_in_tray(window, "settings_action"); }); });
            window.open_settings();
        } else if (kind == "restore" || kind == "verification") {
            // Only "restore" gets past the password. For "verification" the handler below receives
            // the LoginDialog itself and asks again from there.
            if (kind == "restore")
                person.handle_next_dialog(verified);
            person.handle_next_dialog(
                [&](QDialog& open) { return ask_again(open, [&] { choose_in_tray(window, "restore_action"); }); });
            choose_in_tray(window, "restore_action");
        } else if (kind == "restore elsewhere") {
            person.handle_next_dialog(verified);
            person.handle_next_dialog([&](QDialog& open) {
                // This SettingsDialog is made for the call alone and is never run, so it does not
                // appear in the list. Its request has to find the restore dialog that the tray
                // opened.
                return ask_again(open, [&] {
                    SettingsDialog settings(&window);
                    settings.restore_different_computer();
                });
            });
            choose_in_tray(window, "restore_action");
        } else if (kind == "developer") {
            person.handle_next_dialog([&](QDialog& open) {
                return ask_again(open, [&] { emit window.findChild<QShortcut*>()->activated(); });
            });
            emit window.findChild<QShortcut*>()->activated();
        } else {
            // The handlers are nested: the outer one gets the settings and, before it follows the
            // link, sets the inner one for the password dialog. From there the same link is
            // followed a second time.
            person.handle_next_dialog([&](QDialog& settings) {
                person.handle_next_dialog([&](QDialog& open) {
                    return ask_again(
                        open, [&] { emit settings.findChild<QLabel*>("change_password_label")->linkActivated("#"); });
                });
                emit settings.findChild<QLabel*>("change_password_label")->linkActivated("#");
                return int(QDialog::Rejected);
            });
            window.open_settings();
        }
        QCOMPARE(person.dialogs(), dialogs);
        // While the password is checked, coming forward is not asked for; the list of dialogs
        // alone shows that no second one was opened.
        if (kind != "verification")
            QVERIFY(raised);
    }

    // An ending asked for while the first notice shows, before the main loop runs, takes effect
    // as soon as the loop starts.
    void an_ending_during_the_first_notice_ends_the_main_loop_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("storage quota used up") << "quota";
        QTest::newRow("re-authentication refused") << "reauth";
        QTest::newRow("SIGTERM") << "sigterm";
    }
    void an_ending_during_the_first_notice_ends_the_main_loop()
    {
        QFETCH(QString, way);
        // The handling has to be in place before SIGTERM is raised below, since by default that
        // signal ends the process.
        quit_on_termination_signals();
        // This replaces the Manual schedule from init(), because the quota and re-authentication
        // rows need a pass that starts by itself.
        config().set(key::BACKUP_SCHEDULE, QStringLiteral("Automatic"));
        // The service is prepared before the window is made, as the first pass can start while the
        // constructor is still showing the notice.
        if (way == "quota")
            QVERIFY(client_->service().set_quota("alice", 1));
        if (way == "reauth")
            QVERIFY(client_->service().fault({"GET", "/api/v1/backups/\\d+", 401, 0, QString(), 0}));
        test::ScriptedInteraction person;
        person.handle_next_dialog([&way](QDialog& notice) {
            if (way == "sigterm")
                std::raise(SIGTERM);
            // The first pass runs at once; its report reaches the window while the notice shows.
            static_cast<void>(QTest::qWaitFor([] { return requested_program_end().has_value(); }, CYCLE_TIMEOUT_MS));
            // The notice ends whether or not the wait succeeded. If no ending was asked for, the
            // loop below runs until its guard and the comparison with 0 fails.
            return notice.result();
        });
        MainWindow window(true);
        QCOMPARE(person.dialogs().first(), QStringLiteral("BackupStartedDialog"));
        // The action is empty because the ending has been asked for already; the loop has to
        // honour a request older than itself.
        QCOMPARE(run_until_the_window_ends_the_loop([] {}), 0);
        if (way == "quota")
            QCOMPARE(person.boxes().first().title, QStringLiteral("Free space exhausted"));
        // No handler is set for the LoginDialog, so it is not accepted, and that is the refusal
        // this row is about.
        if (way == "reauth")
            QCOMPARE(person.dialogs(), (QStringList{"BackupStartedDialog", "LoginDialog"}));
    }

    void a_refused_sign_in_after_an_api_error_ends_the_loop()
    {
        test::ScriptedInteraction person;
        MainWindow window;
        // With no handler set, the sign-in dialog is not accepted, and the window ends the loop
        // with 0 instead of asking again.
        QCOMPARE(run_until_the_window_ends_the_loop([&window] { window.api_error(); }), 0);
        QCOMPARE(person.dialogs(), QStringList{QStringLiteral("LoginDialog")});
    }

    void an_exhausted_quota_is_told_and_the_login_page_opened()
    {
        test::ScriptedInteraction person;
        MainWindow window;
        // The call is made directly, so no quota has to be changed at the service. The box, the
        // opened page and the end of the loop all follow from it.
        QCOMPARE(run_until_the_window_ends_the_loop([&window] { window.space_limit(); }), 0);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Free space exhausted"));
        QCOMPARE(person.opened_urls(), QList<QUrl>{QUrl(LOGIN_URL())});
    }

private:
    std::unique_ptr<test::InitializedClient> client_;
};

CORVANTIS_KEYRING_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
