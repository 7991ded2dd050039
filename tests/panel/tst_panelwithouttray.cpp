#include "core/config.h"
#include "core/configkeys.h"
#include "core/coreinit.h"
#include "core/programend.h"
#include "core/worker.h"
#include "notificationservice.h"
#include "panel/mainwindow.h"
#include "scriptedinteraction.h"
#include "temphome.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

using namespace corvantis;

namespace {

constexpr int WAIT_MS = 10000;

const FailureNotice FAILED{FailureNotice::Cause::BackupFailed, QStringLiteral("Backup failed"),
                           QStringLiteral("Corvantis could not complete your backup.")};

QPushButton* button(MainWindow& window, const char* name)
{
    return window.findChild<QPushButton*>(QLatin1String(name));
}

}  // namespace

// The control panel on a desktop without a tray (Qt's offscreen platform has none): it carries the
// tray menu's controls, and its failure notices go to the desktop's notification service on a
// private session bus, or into the panel when no service answers.
class TestPanelWithoutTray : public QObject {
    Q_OBJECT
public:
    explicit TestPanelWithoutTray(test::NotificationService& service)
        : service_(service)
    {
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service_.start_bus(), qPrintable(service_.error()));
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    }
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        QVERIFY(initialize_core());
        QVERIFY(config().update([](IniDocument& document) {
            document.set(key::INITIALIZED, QStringLiteral("yes"));
            document.set(key::USERNAME, QStringLiteral("alice"));
            document.set(key::COMPUTER_ID, QStringLiteral("1"));
            // No pass starts by itself.
            document.set(key::BACKUP_SCHEDULE, QStringLiteral("Manual"));
        }));
    }
    void cleanup()
    {
        service_.stop_service();
        QCOMPARE(wait_for_workers(QDeadlineTimer(WAIT_MS)), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        home_.reset();
    }

    void the_panel_pauses_resumes_and_quits()
    {
        test::ScriptedInteraction person;
        MainWindow window;
        window.show();
        window.update_status();
        QVERIFY(window.findChild<QWidget*>("controls_panel")->isVisible());
        QVERIFY(!button(window, "resume_button")->isVisible());

        button(window, "pause_button")->menu()->findChild<QAction*>("pause_hours_action")->trigger();
        QVERIFY(!config().get(key::PAUSED_UNTIL).isEmpty());
        QVERIFY(button(window, "resume_button")->isVisible());

        emit button(window, "resume_button")->pressed();
        QVERIFY(config().get(key::PAUSED_UNTIL).isEmpty());
        QVERIFY(!button(window, "resume_button")->isVisible());

        person.answer_next_question(true);
        emit button(window, "quit_button")->pressed();
        QCOMPARE(person.boxes().size(), 1);
        QCOMPARE(person.boxes().first().title, QStringLiteral("Quit Corvantis?"));
        QCOMPARE(requested_program_end(), std::optional<int>(0));
        run_main_loop();
    }

    void a_notice_goes_to_the_notification_service_and_its_action_opens_the_panel()
    {
        QVERIFY2(service_.start_service(), qPrintable(service_.error()));
        MainWindow window;
        QVERIFY(!window.isVisible());
        window.show_notice(FAILED);
        QVERIFY(QTest::qWaitFor([this] { return service_.notify_calls().size() == 1; }, WAIT_MS));
        const QString call = service_.notify_calls().first();
        QVERIFY2(call.contains(QLatin1String(R"( Notify "Corvantis" 0 )")), qPrintable(call));
        QVERIFY2(call.contains(QLatin1String(R"("Backup failed" "Corvantis could not complete your backup.")")),
                 qPrintable(call));
        QVERIFY2(call.contains(QLatin1String(R"(["default", "Open Control Panel"])")), qPrintable(call));

        // Another program's notice, or another action, leaves the panel where it is.
        QVERIFY(service_.invoke_action(2, QStringLiteral("default")));
        QVERIFY(service_.invoke_action(1, QStringLiteral("dismiss")));
        QTest::qWait(500);
        QVERIFY(!window.isVisible());

        QVERIFY(service_.invoke_action(1, QStringLiteral("default")));
        QVERIFY(QTest::qWaitFor([&window] { return window.isVisible(); }, WAIT_MS));
        QVERIFY(window.findChild<QLabel*>("notice_label")->isHidden());
    }

    void without_a_notification_service_the_panel_shows_the_notice()
    {
        MainWindow window;
        window.show_notice(FAILED);
        QVERIFY(QTest::qWaitFor([&window] { return window.isVisible(); }, WAIT_MS));
        const auto* notice = window.findChild<QLabel*>("notice_label");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), FAILED.title + '\n' + FAILED.message);
        QCOMPARE(notice->textFormat(), Qt::PlainText);
    }

    // The bar and its line come with a running backup, as the backups tell it, and go with it.
    void a_running_backup_shows_its_bar()
    {
        MainWindow window;
        window.show();
        auto* bar = window.findChild<QProgressBar*>("backup_progress_bar");
        auto* line = window.findChild<QLabel*>("backup_progress_label");
        QVERIFY(bar->isHidden() && line->isHidden());
        emit window.backups().progressed(PassProgress{true, std::nullopt, std::nullopt});
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->maximum(), 0);
        emit window.backups().progressed(PassProgress{true, 0.416, std::chrono::seconds(7500)});
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 41);
        QCOMPARE(line->text(), QStringLiteral("41 % done, about 2 h 5 min left"));
        emit window.backups().progressed(PassProgress{});
        QVERIFY(bar->isHidden() && line->isHidden());
    }

    // A notice that needs more room than the panel has makes it taller, and the panel gives the
    // room back once the next clean backup takes the notice away.
    void the_panel_gives_back_the_room_of_a_notice_that_went()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int before = window.height();
        const QString long_message = QStringList(12, QStringLiteral("A folder was not found.")).join('\n');
        window.show_notice(
            FailureNotice{FailureNotice::Cause::FoldersMissing, QStringLiteral("Not backed up"), long_message});
        QVERIFY(QTest::qWaitFor([&window, before] { return window.height() > before + 100; }, WAIT_MS));
        emit window.backups().backed_up_cleanly();
        QVERIFY(window.findChild<QLabel*>("notice_label")->isHidden());
        // The form's own height, give or take the pixel its layout rounds.
        QTRY_VERIFY2(std::abs(window.height() - before) <= 1, qPrintable(QString::number(window.height())));
    }

private:
    test::NotificationService& service_;
    std::unique_ptr<test::TempHome> home_;
};

int main(int argc, char** argv)
{
    // The application must meet the private bus when it first looks for its session bus.
    auto service = std::make_unique<test::NotificationService>();
    qputenv("DBUS_SESSION_BUS_ADDRESS", service->bus_address().toUtf8());
    int result = 0;
    {
        QApplication application(argc, argv);
        TestPanelWithoutTray suite(*service);
        result = QTest::qExec(&suite, argc, argv);
        service.reset();
    }
    return result;
}

#include "tst_panelwithouttray.moc"
