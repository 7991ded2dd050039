#include "program/startup.h"

#include "account/logindialog.h"
#include "account/welcomedialog.h"
#include "core/atomicfile.h"
#include "core/config.h"
#include "core/coreinit.h"
#include "core/heartbeat.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/programend.h"
#include "panel/mainwindow.h"
#include "platform/fulldiskaccess.h"
#include "platform/platformidentity.h"
#include "program/application.h"
#include "program/commandline.h"
#include "program/relaunch.h"
#include "program/showrequest.h"
#include "program/shutdown.h"
#include "program/terminationsignals.h"
#include "reports/sentry.h"
#include "restore/backupmount.h"
#include "restore/openedversions.h"
#include "ui/bringforward.h"
#include "ui/interaction.h"
#include "ui/requestfulldiskdialog.h"

#include <QApplication>
#include <QThread>

#include <cstdio>
#include <optional>

namespace corvantis {
namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(qPrintable(text), stream);
    std::fflush(stream);
}

// On macOS without full-disk access the person may grant it (the program then ends) or go on.
bool full_disk_gate_passed()
{
    if (!is_mac() || full_disk_access())
        return true;
    RequestFullDiskDialog gate;
    return exec_dialog(gate) != 0;
}

// Saves are atomic, but a kill at the wrong moment leaves the new content (the access token
// among it) in a temporary file beside the target. Only the one running instance may sweep them,
// since another's save in progress would lose its file.
void remove_interrupted_saves()
{
    const QStringList targets = {QStringLiteral("*.ini"), QStringLiteral("*.txt")};
    for (const QString& path : remove_interrupted_writes(HOME_PATH(), targets))
        get_logger().info(QStringLiteral("Removed what an interrupted save left: ") + path);
}

// Sign-in, then the welcome dialog whose Start Backing Up sets the client up. False when the
// person left either.
bool first_run_completed()
{
    Logger& logger = get_logger();
    logger.info(QStringLiteral("Before login dialog exec __main__"));
    LoginDialog login;
    const int signed_in = exec_dialog(login);
    logger.info(QStringLiteral("After logiin dialog exec __main__"));
    logger.info(QStringLiteral("Login successfull?: ") + QString::number(signed_in));
    if (!signed_in)
        return false;
    logger.info(QStringLiteral("Before welcome dialog exec __main__"));
    WelcomeDialog welcome(login.username(), login.password());
    const int welcomed = exec_dialog(welcome);
    logger.info(QStringLiteral("After welcome dialog exec __main__"));
    return welcomed != 0;
}

void log_program_files()
{
    get_logger().info(QStringLiteral("Program files in ") + assets_dir());
    const QStringList missing = missing_assets();
    if (!missing.isEmpty())
        get_logger().error(QStringLiteral("Missing from the program's files: ") + missing.join(QStringLiteral(", ")));
}

void log_show_request(ShowRequestOutcome outcome)
{
    switch (outcome) {
    case ShowRequestOutcome::Shown:
        get_logger().info(QStringLiteral("The running instance shows its control panel."));
        return;
    case ShowRequestOutcome::NoListener:
        get_logger().info(
            QStringLiteral("The running instance does not listen for requests to show its control panel."));
        return;
    case ShowRequestOutcome::NoAnswer:
        break;
    }
    get_logger().error(QStringLiteral("The running instance did not answer the request to show its control panel."));
}

// A heartbeat alone can miss a running instance: one whose computer has just woken has not written
// it again yet. An instance that listens for show requests runs, whatever its heartbeat says.
bool another_instance_runs()
{
    return is_alive() || running_instance_listens();
}

// The keep-alive and logon starts come minimised; only a start by the person wants the panel.
void end_as_already_running(bool open_minimized)
{
    if (!open_minimized)
        log_show_request(ask_running_instance_to_show());
    get_logger().info(QStringLiteral("Application not started (already running)."));
}

}  // namespace

bool client_initialized()
{
    return config().initialized();
}

int run_program(const QString& executable, const QStringList& arguments)
{
    set_running_executable(executable);
    sentry::init();
    set_config_failure_reporter(
        [](const QString& message) { sentry::capture_message(message, QStringLiteral("error")); });
    const Result core = initialize_core();
    if (!core) {
        print(stderr, QStringLiteral("corvantis: ") + core.error() + QLatin1Char('\n'));
        sentry::flush(static_cast<int>(REPORTS_FLUSH_TIME.count()));
        return 1;
    }
    Logger& logger = get_logger();

    const CommandLineParse parse = parse_command_line(executable, arguments);
    if (parse.outcome == CommandLineParse::Outcome::Help) {
        print(stdout, parse.message);
        return 0;
    }
    if (parse.outcome == CommandLineParse::Outcome::UsageError) {
        print(stderr, parse.message);
        return 2;
    }

    if (another_instance_runs()) {
        end_as_already_running(parse.options.open_minimized);
        return 0;
    }
    logger.info(QStringLiteral("Application started."));
    log_program_files();
    remove_interrupted_saves();
    // What an instance that was killed left to be opened; an ending one removes its own.
    remove_opened_versions();
    release_left_mount();

    init_application_properties();
    Application application;
    quit_on_termination_signals();

    // Taken before the first run's windows: their heartbeat is not written yet, so the socket is
    // what tells a second start that this one runs. Destroyed at the end of this function, after
    // the program's work has stopped.
    ShowRequestListener show_requests;
    const ShowRequestListener::Listening listening = show_requests.listen();
    if (listening.outcome == ShowRequestListener::Listening::Outcome::AnotherInstanceListens) {
        // It started while this one was starting; both passed the guard.
        logger.info(QStringLiteral("Another instance started at the same time and listens for show requests."));
        end_as_already_running(parse.options.open_minimized);
        return shut_down(0);
    }
    if (listening.outcome == ShowRequestListener::Listening::Outcome::Failed)
        logger.error(listening.error);
    // Until the control panel exists, a second start brings forward the window the person is in.
    const QMetaObject::Connection first_run_forward
        = QObject::connect(&show_requests, &ShowRequestListener::show_requested, [] {
              if (QWidget* window = QApplication::activeModalWidget())
                  bring_forward(*window);
          });

    if (!full_disk_gate_passed())
        return shut_down(0);
    const bool first_time = !client_initialized();
    if (first_time && !first_run_completed())
        return shut_down(0);

    const std::optional<qint64> computer_id = config().computer_id();
    sentry::set_user({{QStringLiteral("username"), config().get(key::USERNAME)},
                      {QStringLiteral("backup_id"), computer_id ? QString::number(*computer_id) : QString()}});

    QObject::disconnect(first_run_forward);
    MainWindow window(first_time);
    QObject::connect(&show_requests, &ShowRequestListener::show_requested, &window,
                     [&window] { bring_forward(window); });
    logger.info(QStringLiteral("Reload scripts:"));
    logger.info(parse.options.reload_scripts);
    logger.info(QStringLiteral("After reload_scripts"));
    if (!parse.options.open_minimized)
        window.show();

    logger.info(QStringLiteral("Before application.exec"));
    const int result = run_main_loop();
    // Stop this instance's engine children before a successor can start its own.
    const ShutdownOutcome stopped = stop_program_work();
    // From here on a new start may take over at once: this one neither listens nor runs anything.
    show_requests.close();
    heartbeat_ended();
    relaunch_if_asked(result, {executable, arguments},
                      [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); });
    logger.info(QStringLiteral("After application.exec"));
    return finish(0, stopped);
}

}  // namespace corvantis
