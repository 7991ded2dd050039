/*
 * Runs weston without a display and looks at it through its command-line tools. start() waits
 * until the compositor's socket exists and its debug protocol answers. After that toplevels()
 * turns the text of scene_graph() into titles and rectangles, and wait_for_toplevel() polls it.
 * The compositor, the tools and the programs shown on it share one environment(), whose runtime
 * folder and socket name lead them to the same place.
 */
#include "westonheadless.h"

#include "peerprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <optional>

namespace corvantis::test {
namespace {

constexpr int START_MS = 30000;
constexpr int COMMAND_MS = 30000;
constexpr int POLL_MS = 100;
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 640;
const QString SOCKET = QStringLiteral("corvantis-wayland");

// Empty output also stands for failure: a program that does not start, runs past COMMAND_MS,
// crashes or exits with a code other than 0. Callers cannot tell these from a program that printed
// nothing.
QByteArray run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               const QString& folder = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(COMMAND_MS)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? process.readAllStandardOutput()
                                                                                   : QByteArray();
}

}  // namespace

WestonHeadless::WestonHeadless() = default;

WestonHeadless::~WestonHeadless()
{
    stop_peer(compositor_.get());
}

bool WestonHeadless::start()
{
    // The compositor refuses a runtime folder that others may read.
    QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    compositor_ = std::make_unique<QProcess>();
    end_with_parent(*compositor_);
    compositor_->setProcessEnvironment(environment());
    compositor_->setStandardOutputFile(QDir(runtime_.path()).filePath(QStringLiteral("weston.log")));
    compositor_->setStandardErrorFile(QDir(runtime_.path()).filePath(QStringLiteral("weston.log")));
    compositor_->start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                        QStringLiteral("--socket=") + SOCKET, QStringLiteral("--debug"),
                        QStringLiteral("--idle-time=0"), QStringLiteral("--width=%1").arg(WIDTH),
                        QStringLiteral("--height=%1").arg(HEIGHT)});
    if (!compositor_->waitForStarted()) {
        error_ = QStringLiteral("weston did not start: ") + compositor_->errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // The socket file can exist before weston answers, so a non-empty scene graph is required too.
    // The file is tested first, which spares running the tool in vain.
    while (!QFile::exists(QDir(runtime_.path()).filePath(SOCKET)) || scene_graph().isEmpty()) {
        // Tested between attempts, so a slow tool can stretch the wait past START_MS; an exited
        // weston ends it early.
        if (waited.elapsed() > START_MS || compositor_->state() == QProcess::NotRunning) {
            QFile log(QDir(runtime_.path()).filePath(QStringLiteral("weston.log")));
            log.open(QIODevice::ReadOnly);
            error_ = QStringLiteral("weston did not come up: ") + QString::fromUtf8(log.readAll().right(2000));
            return false;
        }
        QThread::msleep(POLL_MS);
    }
    return true;
}

QProcessEnvironment WestonHeadless::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), SOCKET);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

QByteArray WestonHeadless::scene_graph() const
{
    return run(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")}, environment());
}

// Reads the scene graph line by line, carrying the title from a window's heading to the position
// line after it. The position of a view that is no top-level window is passed over, because title
// is empty then.
QList<WestonHeadless::Toplevel> WestonHeadless::toplevels() const
{
    // "View 0 (role xdg_toplevel, PID 1, surface ID 7, top-level window 'Title' of app, 0x…):"
    // followed by "position: (71, 43) -> (577, 476)".
    static const QRegularExpression view(QStringLiteral("top-level window '(.*)' of "));
    static const QRegularExpression position(
        QStringLiteral(R"(position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))"));
    QList<Toplevel> found;
    std::optional<QString> title;
    for (const QString& line : QString::fromUtf8(scene_graph()).split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = view.match(line); match.hasMatch()) {
            title = match.captured(1);
            continue;
        }
        const QRegularExpressionMatch where = position.match(line);
        if (title && where.hasMatch()) {
            // The printed right and bottom edges lie just outside the window, while QRect's corner
            // points are inclusive, hence the minus 1: (71, 43) -> (577, 476) gives a width of 506
            // and a height of 433.
            found.append({*title,
                          QRect(QPoint(where.captured(1).toInt(), where.captured(2).toInt()),
                                QPoint(where.captured(3).toInt() - 1, where.captured(4).toInt() - 1))});
            // Used up, so that a later position line is not taken for this window's.
            title.reset();
        }
    }
    return found;
}

// Looks at least once, even with a timeout of 0. The title must match exactly, and the first match
// wins.
std::optional<WestonHeadless::Toplevel> WestonHeadless::wait_for_toplevel(const QString& title, int timeout_ms) const
{
    QElapsedTimer waited;
    waited.start();
    do {
        for (const Toplevel& shown : toplevels()) {
            if (shown.title == title)
                return shown;
        }
        QThread::msleep(POLL_MS);
    } while (waited.elapsed() < timeout_ms);
    return std::nullopt;
}

QRect WestonHeadless::screen() const
{
    return QRect(0, 0, WIDTH, HEIGHT);
}

bool WestonHeadless::screenshot(const QString& path) const
{
    // The screenshooter names its picture itself, in the folder it runs in.
    QTemporaryDir folder;
    // The tool's result is not needed: a picture in the fresh folder decides.
    run(QStringLiteral("weston-screenshooter"), {}, environment(), folder.path());
    const QStringList taken = QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (taken.isEmpty())
        return false;
    // Neither rename() nor copy() replaces an existing file.
    QFile::remove(path);
    return QFile::rename(QDir(folder.path()).filePath(taken.first()), path)
        || QFile::copy(QDir(folder.path()).filePath(taken.first()), path);
}

}  // namespace corvantis::test
