#pragma once

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvantis::test {

// A private X display (Xvfb on a free display number) with a system tray host (trayer) from the
// start, later or never, and the hands of a person on it: windows found by title, keyboard and mouse input through the
// XTEST extension (xdotool), pictures of the whole screen (scrot). Both servers end with the object. GUI-less: it only
// runs outside programs, so any single thread may use it; not thread-safe. A start that fails leaves error() telling
// why; a helper that cannot reach the display answers with an empty value or false.
class XDesktop {
public:
    enum class Tray { AtStart, Later };
    explicit XDesktop(Tray tray = Tray::AtStart);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool start();
    // Starts the tray host on a display that has none yet, as a desktop's panel that comes late.
    bool start_tray();
    QString error() const { return error_; }

    // This process's environment pointed at the display, for a program that shows windows on it
    // through Qt's X11 platform.
    QProcessEnvironment environment() const;

    // The visible top-level windows whose title matches the regular expression, newest last; an
    // empty expression matches every window.
    QStringList windows(const QString& title_pattern) const;
    // The same by the class part of the window class ("trayer").
    QStringList windows_of_class(const QString& class_name) const;
    // The newest matching window, polled for until it shows; empty when none came in time.
    QString wait_for_window(const QString& title_pattern, int timeout_ms) const;
    bool wait_until_gone(const QString& title_pattern, int timeout_ms) const;
    // Polls until a visible window shows that is not among `before` (windows("") lists them all),
    // such as a popup menu, which has no title to look for.
    bool wait_for_new_window(const QStringList& before, int timeout_ms) const;
    QString title(const QString& window) const;
    QRect geometry(const QString& window) const;

    // Gives the window the keyboard and waits until the server says it has it.
    bool focus(const QString& window) const;
    // A click at a point given relative to the window's top-left corner.
    bool click(const QString& window, QPoint point, int button = 1) const;
    bool click_at(QPoint screen_point, int button = 1) const;
    // Text typed and keys pressed go to the window that has the keyboard.
    bool type(const QString& text) const;
    // Key names as X knows them ("Return", "Tab", "ctrl+a"), pressed one after another.
    bool keys(const QStringList& names) const;

    // Where on the screen a click reaches the first icon of the tray, or nothing without one.
    std::optional<QPoint> tray_icon() const;

    bool screenshot(const QString& path) const;

private:
    struct Run {
        int exit_code = -1;
        QByteArray output;
    };
    Run run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) const;
    Run xdotool(const QStringList& arguments) const;

    Tray tray_start_;
    QString display_;
    QString error_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> tray_;
};

}  // namespace corvantis::test
