#include "program/startup.h"

#include "core/config.h"
#include "core/constants.h"
#include "core/coreinit.h"
#include "core/heartbeat.h"
#include "core/logger.h"
#include "core/paths.h"
#include "program/application.h"
#include "program/commandline.h"
#include "program/relaunch.h"
#include "program/shutdown.h"
#include "reports/sentry.h"

#include <QThread>

#include <cstdio>

namespace corvantis {
namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(qPrintable(text), stream);
    std::fflush(stream);
}

}  // namespace

bool client_initialized()
{
    return config().getboolean(key::INITIALIZED).value_or(false);
}

int run_program(const QString& executable, const QStringList& arguments)
{
    set_running_executable(executable);
    const CoreInitResult core = initialize_core();
    if (!core.ok) {
        print(stderr, QStringLiteral("corvantis: ") + core.error + QLatin1Char('\n'));
        return 1;
    }
    sentry::init();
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

    if (is_alive()) {
        logger.info(QStringLiteral("Application not started (already running)."));
        return 0;
    }
    logger.info(QStringLiteral("Application started."));

    init_application_properties();
    Application application;

    sentry::set_user({{QStringLiteral("username"), config().get(key::USERNAME)},
                      {QStringLiteral("backup_id"), config().get(key::COMPUTER_ID)}});

    logger.info(QStringLiteral("Reload scripts:"));
    logger.info(parse.options.reload_scripts);
    logger.info(QStringLiteral("After reload_scripts"));

    logger.info(QStringLiteral("Before application.exec"));
    const int result = application.exec();
    if (result == APPLICATION_RESTART_CODE) {
        relaunch({executable, arguments},
                 [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); });
        get_logger().info(QStringLiteral("exit code:"));
        get_logger().info(result);
    }
    get_logger().info(QStringLiteral("After application.exec"));
    return shut_down(0);
}

}  // namespace corvantis
