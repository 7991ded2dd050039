#include "initializedclient.h"
#include "processtree.h"
#include "temphome.h"
#include "westonheadless.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace corvantis;

namespace {

constexpr int START_MS = 30000;
const QString PANEL = QStringLiteral("Corvantis Control Panel");

// The wrapper as the demo and the test command run it, from a session of its own: one that has not
// been through the wrapper yet.
QProcessEnvironment session_environment(const test::WestonHeadless& compositor)
{
    QProcessEnvironment environment = compositor.environment();
    environment.remove(QStringLiteral("CORVANTIS_KEYRING_SESSION"));
    return environment;
}

// The program that the wrapper started, or 0.
qint64 wrapped_program()
{
    const QMap<qint64, QByteArray> below = test::descendant_processes();
    for (auto it = below.cbegin(); it != below.cend(); ++it) {
        if (it.value() == CORVANTIS_TEST_PROGRAM)
            return it.key();
    }
    return 0;
}

}  // namespace

// scripts/with-keyring gives what it runs a runtime folder of its own, while a Wayland session names
// its compositor relative to the session's runtime folder: the program it starts must still reach
// the session's display (the demo runs the program through it).
class TestKeyringWrapper : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        compositor_ = std::make_unique<test::WestonHeadless>();
        QVERIFY2(compositor_->start(), qPrintable(compositor_->error()));
        QVERIFY(test::write_initialized_configuration());
    }
    void cleanup()
    {
        compositor_.reset();
        home_.reset();
    }

    void the_program_started_through_it_shows_on_the_sessions_compositor()
    {
        QProcess wrapper;
        wrapper.setProcessEnvironment(session_environment(*compositor_));
        wrapper.setProcessChannelMode(QProcess::ForwardedChannels);
        wrapper.start(QStringLiteral(CORVANTIS_KEYRING_WRAPPER), {QStringLiteral(CORVANTIS_TEST_PROGRAM)});
        QVERIFY(wrapper.waitForStarted());
        const bool shown = compositor_->wait_for_toplevel(PANEL, START_MS).has_value();

        // The program ends as Quit ends it, and the wrapper with it.
        if (const qint64 program = wrapped_program())
            ::kill(static_cast<pid_t>(program), SIGTERM);
        QVERIFY(wrapper.waitForFinished(START_MS));
        QVERIFY2(shown, "the compositor shows no control panel");
        QCOMPARE(wrapper.exitCode(), 0);
    }

private:
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<test::WestonHeadless> compositor_;
};

QTEST_GUILESS_MAIN(TestKeyringWrapper)
#include "tst_keyringwrapper.moc"
