/*
 * Runs real programs under a headless Weston and asks the compositor which windows it shows and
 * where. Each test gets a new home, a new compositor and a configuration that lets the program
 * pass its sign-in. The programs reach the compositor through the environment it hands out, so it
 * must have started before they do.
 */
#include "core/paths.h"
#include "core/status.h"
#include "initializedclient.h"
#include "temphome.h"
#include "westonheadless.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace corvantis;

namespace {

constexpr int START_MS = 30000;
const QString PANEL = QStringLiteral("Corvantis Control Panel");
const QString SETTINGS = QStringLiteral("Corvantis Settings");

// Asks first and kills after 30 seconds. The second wait collects a killed process and returns at
// once when the program had already ended; either way the exit code can be read afterwards.
void stop(QProcess& program)
{
    program.terminate();
    if (!program.waitForFinished(START_MS))
        program.kill();
    program.waitForFinished();
}

}  // namespace

// The windows under a Wayland compositor through Qt's Wayland platform, as on desktops that have
// no X server: the built program opens its control panel, the settings dialog opens from it, and
// the compositor, not the program, places them on the screen. Pictures go to build/wayland/.
class TestWayland : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        compositor_ = std::make_unique<test::WestonHeadless>();
        QVERIFY2(compositor_->start(), qPrintable(compositor_->error()));
        QVERIFY(test::write_initialized_configuration());
        QVERIFY(QDir().mkpath(QStringLiteral(CORVANTIS_WAYLAND_SHOTS)));
    }
    void cleanup()
    {
        // Taken down in the reverse order of init, the home last.
        compositor_.reset();
        home_.reset();
    }

    void the_program_opens_its_control_panel()
    {
        QProcess program;
        // Replaces the inherited environment, so the program opens its windows on this compositor
        // and not on the tester's own display.
        program.setProcessEnvironment(compositor_->environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(CORVANTIS_TEST_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        const std::optional<test::WestonHeadless::Toplevel> panel = compositor_->wait_for_toplevel(PANEL, START_MS);
        QVERIFY2(panel, "the compositor shows no control panel");
        // An overlap is enough; the window need not lie wholly on the screen.
        QVERIFY2(compositor_->screen().intersects(panel->geometry), "the control panel lies off the screen");
        QVERIFY(test::todays_log().contains(QLatin1String(" INFO Before application.exec\n")));
        QVERIFY(compositor_->screenshot(QStringLiteral(CORVANTIS_WAYLAND_SHOTS "/panel.png")));
        stop(program);
        QCOMPARE(program.exitCode(), 0);
        // This line shows that the event loop returned and the program was not killed.
        QVERIFY(test::todays_log().contains(QLatin1String(" INFO After application.exec\n")));
    }

    void the_settings_dialog_opens_over_the_panel()
    {
        QProcess windows;
        windows.setProcessEnvironment(compositor_->environment());
        windows.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windows.start(QStringLiteral(CORVANTIS_OPEN_WINDOWS), {});
        QVERIFY(windows.waitForStarted());
        const std::optional<test::WestonHeadless::Toplevel> settings
            = compositor_->wait_for_toplevel(SETTINGS, START_MS);
        QVERIFY2(settings, "the compositor shows no settings dialog");
        // The panel must be there along with the dialog, since the dialog opens over it.
        QVERIFY(compositor_->wait_for_toplevel(PANEL, START_MS));
        QVERIFY2(compositor_->screen().intersects(settings->geometry), "the settings dialog lies off the screen");
        QVERIFY(compositor_->screenshot(QStringLiteral(CORVANTIS_WAYLAND_SHOTS "/settings.png")));
        stop(windows);
    }

private:
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<test::WestonHeadless> compositor_;
};

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
