#include "program/relaunch.h"

#include "core/constants.h"
#include "core/logger.h"
#include "platform/commandrunner.h"
#include "platform/platformidentity.h"

#include <QDir>
#include <QFileInfo>

namespace corvantis {

void relaunch(const RunningProgram& program, const std::function<void(int milliseconds)>& pause)
{
    Logger& logger = get_logger();
    logger.info(QStringLiteral("Executable:"));
    logger.info(program.executable);
    logger.info(QStringLiteral("Args:"));
    logger.info((QStringList{program.executable} + program.arguments).join(QLatin1Char(' ')));
    logger.info(QStringLiteral("Restarting application..."));
    logger.info(platform_identity());

    const int stale_after_ms = 2 * HEARTBEAT_SECONDS * 1000;
    if (is_mac()) {
        // The executable lies in Contents/MacOS of the bundle.
        const QString bundle = QDir::cleanPath(QFileInfo(program.executable).absolutePath() + QStringLiteral("/../.."));
        logger.info(QStringLiteral("Appath:"));
        logger.info(bundle);
        if (QFileInfo::exists(bundle)) {
            pause(stale_after_ms);
            command_runner().start_detached({QStringLiteral("open"), QStringLiteral("-n"), bundle});
        }
    } else if (is_windows()) {
        const QString executable = program.executable;
        logger.info(executable);
        pause(stale_after_ms);
        const QStringList command
            = QStringList{QStringLiteral("cmd.exe"), QStringLiteral("/c"), executable} + program.arguments;
        const bool started = command_runner().start_detached(command);
        logger.info(QStringLiteral("Started process: ") + command.join(QLatin1Char(' '))
                    + (started ? QString() : QStringLiteral(" (could not start)")));
    }
}

}  // namespace corvantis
