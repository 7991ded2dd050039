/*
 * Runs an Xvfb server, with a trayer tray if asked, and drives the programs shown on it through
 * xdotool and scrot. start() learns the display number from the server and stores it in display_;
 * environment() passes it to the tray, the tools and the programs, so it must be known before any
 * of them runs. Windows are named by the IDs xdotool prints, kept as text. Windows come and go in
 * their own time, so the waiting methods poll up to a limit.
 */
#include "xdesktop.h"

#include "peerprocess.h"

#include <QElapsedTimer>
#include <QThread>

namespace corvantis::test {
namespace {

constexpr int SERVER_START_MS = 30000;
constexpr int COMMAND_MS = 30000;
constexpr int POLL_MS = 100;
constexpr int FOCUS_MS = 5000;
// Given to the tray as its height and taken by tray_icon() as the side of one icon, so both must
// use this value.
constexpr int TRAY_HEIGHT = 32;
// Slow enough for a loaded machine, where a program may miss keys that come faster than it reads.
constexpr char TYPE_DELAY_MS[] = "40";

}  // namespace

XDesktop::XDesktop(Tray tray)
    : tray_start_(tray)
{
}

XDesktop::~XDesktop()
{
    stop_peer(tray_.get());
    stop_peer(server_.get());
}

bool XDesktop::start()
{
    server_ = std::make_unique<QProcess>();
    end_with_parent(*server_);
    server_->setStandardErrorFile(QProcess::nullDevice());
    // The server writes the display number it took to standard output once it accepts clients.
    server_->start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QElapsedTimer waited;
    waited.start();
    QByteArray number;
    // The number may come in pieces, and the newline shows that it is complete: "9" and then "9\n"
    // mean display 99, and display_ becomes ":99".
    while (!number.contains('\n') && waited.elapsed() < SERVER_START_MS) {
        if (server_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("Xvfb did not start: ") + server_->errorString();
            return false;
        }
        server_->waitForReadyRead(POLL_MS);
        number += server_->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        error_ = QStringLiteral("Xvfb gave no display number in time");
        return false;
    }
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    // With Tray::Later a desktop without a tray counts as started; start_tray() can follow, as
    // display_ is set.
    return tray_start_ == Tray::Later || start_tray();
}

bool XDesktop::start_tray()
{
    tray_ = std::make_unique<QProcess>();
    end_with_parent(*tray_);
    tray_->setProcessEnvironment(environment());
    tray_->setStandardOutputFile(QProcess::nullDevice());
    tray_->setStandardErrorFile(QProcess::nullDevice());
    tray_->start(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                  QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--heighttype"),
                  QStringLiteral("pixel"), QStringLiteral("--height"), QString::number(TRAY_HEIGHT),
                  QStringLiteral("--SetDockType"), QStringLiteral("false"), QStringLiteral("--SetPartialStrut"),
                  QStringLiteral("false"), QStringLiteral("--transparent"), QStringLiteral("false")});
    if (!tray_->waitForStarted()) {
        error_ = QStringLiteral("trayer did not start: ") + tray_->errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // A running process is not yet a tray host; its visible window shows that it has set itself
    // up.
    while (windows_of_class(QStringLiteral("trayer")).isEmpty()) {
        if (waited.elapsed() > SERVER_START_MS || tray_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("the tray host did not show its window");
            return false;
        }
        QThread::msleep(POLL_MS);
    }
    return true;
}

QProcessEnvironment XDesktop::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    // Otherwise a toolkit that prefers Wayland could open its windows on the host's compositor.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The suites themselves run on the offscreen platform.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

// xdotool takes the pattern as a regular expression and prints one window ID per line. The exit
// code is not looked at, so a failed search reads the same as no window.
QStringList XDesktop::windows(const QString& title_pattern) const
{
    const Run found
        = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title_pattern});
    return QString::fromLatin1(found.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList XDesktop::windows_of_class(const QString& class_name) const
{
    const Run found
        = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), class_name});
    return QString::fromLatin1(found.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Gives the ID of the last match, or an empty string once the time is up. It searches at least
// once, even with a timeout of 0.
QString XDesktop::wait_for_window(const QString& title_pattern, int timeout_ms) const
{
    QElapsedTimer waited;
    waited.start();
    do {
        const QStringList found = windows(title_pattern);
        if (!found.isEmpty())
            return found.last();
        QThread::msleep(POLL_MS);
    } while (waited.elapsed() < timeout_ms);
    return {};
}

bool XDesktop::wait_until_gone(const QString& title_pattern, int timeout_ms) const
{
    QElapsedTimer waited;
    waited.start();
    do {
        if (windows(title_pattern).isEmpty())
            return true;
        QThread::msleep(POLL_MS);
    } while (waited.elapsed() < timeout_ms);
    return false;
}

// Compares window IDs, so a window counts as new even when its title equals an older one's;
// windows that have closed in the meantime do not matter.
bool XDesktop::wait_for_new_window(const QStringList& before, int timeout_ms) const
{
    QElapsedTimer waited;
    waited.start();
    do {
        const QStringList now = windows(QString());
        for (const QString& window : now) {
            if (!before.contains(window))
                return true;
        }
        QThread::msleep(POLL_MS);
    } while (waited.elapsed() < timeout_ms);
    return false;
}

QString XDesktop::title(const QString& window) const
{
    return QString::fromUtf8(xdotool({QStringLiteral("getwindowname"), window}).output).trimmed();
}

// The tool prints lines such as X=1216 and WIDTH=64; other keys are passed over. Their order does
// not matter, since moving an edge keeps the size and setting a size keeps the top-left corner.
// Without output the rectangle stays empty, with width 0.
QRect XDesktop::geometry(const QString& window) const
{
    const Run shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QRect rect;
    for (const QByteArray& line : shell.output.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        if (pair.size() != 2)
            continue;
        const int value = pair.at(1).toInt();
        if (pair.at(0) == "X")
            rect.moveLeft(value);
        else if (pair.at(0) == "Y")
            rect.moveTop(value);
        else if (pair.at(0) == "WIDTH")
            rect.setWidth(value);
        else if (pair.at(0) == "HEIGHT")
            rect.setHeight(value);
    }
    return rect;
}

// start() runs no window manager, and windowfocus needs none. A request may come too early to take
// effect, so it is repeated until the server reports this very ID or FOCUS_MS is over.
bool XDesktop::focus(const QString& window) const
{
    QElapsedTimer waited;
    waited.start();
    do {
        xdotool({QStringLiteral("windowfocus"), window});
        if (xdotool({QStringLiteral("getwindowfocus")}).output.trimmed() == window.toLatin1())
            return true;
        QThread::msleep(POLL_MS);
    } while (waited.elapsed() < FOCUS_MS);
    return false;
}

bool XDesktop::click(const QString& window, QPoint point, int button) const
{
    // With --window the point counts from the window's top-left corner; --sync holds the click
    // back until the pointer has moved.
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), window,
                    QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"),
                    QString::number(button)})
               .exit_code
        == 0;
}

bool XDesktop::click_at(QPoint screen_point, int button) const
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(screen_point.x()),
                    QString::number(screen_point.y()), QStringLiteral("click"), QString::number(button)})
               .exit_code
        == 0;
}

bool XDesktop::type(const QString& text) const
{
    // From standard input, so that a typed password shows in no command line.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("type"), QStringLiteral("--delay"), QLatin1String(TYPE_DELAY_MS),
                QStringLiteral("--file"), QStringLiteral("-")},
               text.toUtf8())
               .exit_code
        == 0;
}

// The keys go to whichever window has the focus, so focus() comes first. The names are xdotool's,
// such as Return or ctrl+a, pressed one after the other.
bool XDesktop::keys(const QStringList& names) const
{
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QLatin1String(TYPE_DELAY_MS)} + names)
               .exit_code
        == 0;
}

// Gives the centre of the rightmost icon in screen coordinates, ready for click_at(). For a tray
// at (1216, 0), 64 wide, that is (1216 + 64 - 16, 16), so (1264, 16). A tray narrower than 16 is
// taken to hold no icon yet.
std::optional<QPoint> XDesktop::tray_icon() const
{
    const QStringList found = windows_of_class(QStringLiteral("trayer"));
    if (found.isEmpty())
        return std::nullopt;
    const QRect tray = geometry(found.first());
    if (tray.width() < TRAY_HEIGHT / 2)
        return std::nullopt;
    return tray.topLeft() + QPoint(tray.width() - TRAY_HEIGHT / 2, TRAY_HEIGHT / 2);
}

bool XDesktop::screenshot(const QString& path) const
{
    return run(QStringLiteral("scrot"), {QStringLiteral("--overwrite"), QStringLiteral("--silent"), path}).exit_code
        == 0;
}

XDesktop::Run XDesktop::run(const QString& program, const QStringList& arguments, const QByteArray& input) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.write(input);
    // xdotool's type command reads standard input to its end and would otherwise wait until
    // COMMAND_MS runs out.
    process.closeWriteChannel();
    if (!process.waitForFinished(COMMAND_MS)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A crash gives -1, so the callers' comparison with 0 fails as for an ordinary error.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

XDesktop::Run XDesktop::xdotool(const QStringList& arguments) const
{
    return run(QStringLiteral("xdotool"), arguments);
}

}  // namespace corvantis::test
