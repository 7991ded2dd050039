#include "program/relaunch.h"

#include "core/constants.h"
#include "core/logger.h"
#include "platform/commandrunner.h"
#include "platform/platformidentity.h"

#include <QDir>
#include <QFileInfo>

namespace corvantis {
namespace {

// One argument as the Windows C runtime reads it back: in quotes, a quote escaped by a backslash,
// and backslashes doubled where they come before a quote (or the closing quote).
QString quoted_argument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
        } else if (c == QLatin1Char('"')) {
            // The backslashes written so far are doubled, and one more escapes the quote.
            quoted += QString(backslashes + 1, QLatin1Char('\\'));
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        quoted += c;
    }
    quoted += QString(backslashes, QLatin1Char('\\'));
    return quoted + QLatin1Char('"');
}

// The command line that the command interpreter gets after its own name: "/s /c" and the whole
// command in one more pair of quotes, each part quoted inside. With "/s" the interpreter strips
// exactly that outer pair and runs the rest as written, so spaces, parentheses and "&" in the
// install folder stay part of the path.
QString interpreter_command_line(const QString& executable, const QStringList& arguments)
{
    // Windows separators whatever system builds the line, since only Windows runs it.
    QStringList parts{quoted_argument(QString(executable).replace(QLatin1Char('/'), QLatin1Char('\\')))};
    for (const QString& argument : arguments)
        parts << quoted_argument(argument);
    return QStringLiteral("/s /c \"") + parts.join(QLatin1Char(' ')) + QLatin1Char('"');
}

}  // namespace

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
        // The interpreter has its own quoting rule, which the usual per-argument quoting breaks for
        // a path with parentheses: the command line must reach it exactly as built here.
        const QString interpreter = QStringLiteral("cmd.exe");
        const QString command_line = interpreter_command_line(executable, program.arguments);
        const bool started = command_runner().start_detached_native(interpreter, command_line);
        logger.info(QStringLiteral("Started process: ") + interpreter + QLatin1Char(' ') + command_line
                    + (started ? QString() : QStringLiteral(" (could not start)")));
    } else {
        // Arguments travel as a list, not through a shell, so no quoting is involved.
        const QStringList command = QStringList{program.executable} + program.arguments;
        pause(stale_after_ms);
        const bool started = command_runner().start_detached(command);
        logger.info(QStringLiteral("Started process: ") + command.join(QLatin1Char(' '))
                    + (started ? QString() : QStringLiteral(" (could not start)")));
    }
}

void relaunch_if_asked(int event_loop_result, const RunningProgram& program,
                       const std::function<void(int milliseconds)>& pause)
{
    if (event_loop_result != APPLICATION_RESTART_CODE)
        return;
    relaunch(program, pause);
    Logger& logger = get_logger();
    logger.info(QStringLiteral("exit code:"));
    logger.info(event_loop_result);
}

}  // namespace corvantis
