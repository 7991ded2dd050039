#include "core/config.h"
#include "core/configkeys.h"
#include "core/paths.h"
#include "core/status.h"
#include "initializedclient.h"
#include "temphome.h"
#include "xdesktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace corvantis;

namespace {

constexpr int START_MS = 30000;
constexpr char PANEL[] = "^Corvantis Control Panel$";
// The panel's own row of controls, at the foot of the English panel without a tray: pause and
// resume from the left, quit from the right.
constexpr int ROW_FROM_FOOT = 34;
constexpr int PAUSE_X = 96;
constexpr int RESUME_X = 252;
constexpr int QUIT_FROM_RIGHT = 96;

// The end of the pause as the running program stored it; empty while there is none.
QString stored_pause()
{
    config().load();
    return config().get(key::PAUSED_UNTIL);
}

}  // namespace

// The built program on a private X display without a tray host, as on a desktop that has none:
// started minimised at logon, it can still be reached by starting it again, and a tray host that
// comes later shows its icon.
class TestReachable : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        desktop_ = std::make_unique<test::XDesktop>(test::XDesktop::Tray::Later);
        QVERIFY2(desktop_->start(), qPrintable(desktop_->error()));
        QVERIFY(test::write_initialized_configuration());
        first_.setProcessEnvironment(desktop_->environment());
        first_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first_.start(QStringLiteral(CORVANTIS_TEST_PROGRAM), {QStringLiteral("--open-minimized")});
        QVERIFY(first_.waitForStarted());
        QVERIFY(QTest::qWaitFor(
            [] { return test::todays_log().contains(QLatin1String(" INFO Before application.exec\n")); }, START_MS));
    }
    void cleanup()
    {
        first_.terminate();
        if (!first_.waitForFinished(START_MS))
            first_.kill();
        first_.waitForFinished();
        desktop_.reset();
        home_.reset();
    }

    void a_second_start_brings_the_hidden_panel_forward()
    {
        QVERIFY(desktop_->windows(PANEL).isEmpty());
        // The first instance must have written its heartbeat for the second to see it running.
        QVERIFY(QTest::qWaitFor([] { return QFile::exists(HEARTBEAT_PATH()); }, START_MS));
        QCOMPARE(run_second({}), 0);
        const QString log = test::todays_log();
        QVERIFY(log.contains(QLatin1String(" INFO Another start asked for the control panel.\n")));
        QVERIFY(log.contains(QLatin1String(" INFO The running instance shows its control panel.\n")));
        QVERIFY(log.contains(QLatin1String(" INFO Application not started (already running).\n")));
        QVERIFY2(!desktop_->wait_for_window(PANEL, START_MS).isEmpty(), "the control panel did not show");
        QCOMPARE(first_.state(), QProcess::Running);
    }

    // Without a tray the panel itself pauses, resumes and quits, as the tray menu would.
    void without_a_tray_the_panel_pauses_resumes_and_quits()
    {
        QVERIFY(QTest::qWaitFor([] { return QFile::exists(HEARTBEAT_PATH()); }, START_MS));
        QCOMPARE(run_second({}), 0);
        const QString panel = desktop_->wait_for_window(PANEL, START_MS);
        QVERIFY2(!panel.isEmpty(), "the control panel did not show");
        QVERIFY(desktop_->focus(panel));
        // The row lies at the foot of the window, which has grown to hold it.
        const QRect window = desktop_->geometry(panel);
        const int row = window.height() - ROW_FROM_FOOT;

        const QStringList before = desktop_->windows(QString());
        QVERIFY(desktop_->click(panel, {PAUSE_X, row}));
        QVERIFY2(desktop_->wait_for_new_window(before, START_MS), "the pause button opened no menu");
        QVERIFY(desktop_->keys({QStringLiteral("Down"), QStringLiteral("Return")}));
        QVERIFY2(QTest::qWaitFor([] { return !stored_pause().isEmpty(); }, START_MS), "the panel paused nothing");

        QVERIFY(desktop_->click(panel, {RESUME_X, row}));
        QVERIFY2(QTest::qWaitFor([] { return stored_pause().isEmpty(); }, START_MS), "the panel resumed nothing");

        QVERIFY(desktop_->click(panel, {window.width() - QUIT_FROM_RIGHT, row}));
        const QString question = desktop_->wait_for_window(QStringLiteral("^Quit Corvantis\\?$"), START_MS);
        QVERIFY2(!question.isEmpty(), "quit asked nothing");
        QVERIFY(desktop_->focus(question));
        QVERIFY(desktop_->keys({QStringLiteral("y")}));
        QVERIFY2(first_.waitForFinished(START_MS), "the program did not end");
        QCOMPARE(first_.exitCode(), 0);
        QVERIFY(test::todays_log().contains(QLatin1String(" INFO Quit application.\n")));
    }

    void a_minimised_second_start_leaves_the_panel_alone()
    {
        QVERIFY(QTest::qWaitFor([] { return QFile::exists(HEARTBEAT_PATH()); }, START_MS));
        // The hourly keep-alive start comes minimised.
        QCOMPARE(run_second({QStringLiteral("--open-minimized"), QStringLiteral("--no-reload-scripts")}), 0);
        QVERIFY(test::todays_log().contains(QLatin1String(" INFO Application not started (already running).\n")));
        QVERIFY(!test::todays_log().contains(QLatin1String("Another start asked for the control panel.")));
        QVERIFY(desktop_->windows(PANEL).isEmpty());
    }

    void a_tray_host_that_comes_later_gets_the_icon()
    {
        QVERIFY(!desktop_->tray_icon());
        QVERIFY2(desktop_->start_tray(), qPrintable(desktop_->error()));
        QVERIFY2(QTest::qWaitFor([this] { return desktop_->tray_icon().has_value(); }, START_MS),
                 "the tray host shows no icon");
        // And the panel gives its own controls back to the tray.
        QVERIFY(test::todays_log().contains(
            QLatin1String(" INFO The desktop offers no tray: the control panel carries its controls.\n")));
        QVERIFY(QTest::qWaitFor(
            [] { return test::todays_log().contains(QLatin1String(" INFO The desktop offers a tray.\n")); }, START_MS));
    }

private:
    int run_second(const QStringList& arguments)
    {
        QProcess second;
        second.setProcessEnvironment(desktop_->environment());
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QStringLiteral(CORVANTIS_TEST_PROGRAM), arguments);
        if (!second.waitForFinished(START_MS)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -2;
    }

    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<test::XDesktop> desktop_;
    QProcess first_;
};

QTEST_GUILESS_MAIN(TestReachable)
#include "tst_reachable.moc"
