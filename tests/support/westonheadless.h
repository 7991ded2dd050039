#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace corvantis::test {

// A Wayland compositor without a screen: weston's headless back-end with its software renderer,
// in a private runtime folder, with the debug protocol on so that its scene graph (which windows it
// shows, where) can be read and pictures of its screen taken. It ends with the object. One thread;
// a start that fails leaves error() telling why.
class WestonHeadless {
public:
    WestonHeadless();
    ~WestonHeadless();
    WestonHeadless(const WestonHeadless&) = delete;
    WestonHeadless& operator=(const WestonHeadless&) = delete;

    bool start();
    QString error() const { return error_; }

    // This process's environment pointed at the compositor, for a program that shows windows on it
    // through Qt's Wayland platform; no X display is left to fall back to.
    QProcessEnvironment environment() const;

    struct Toplevel {
        QString title;
        QRect geometry;
    };
    // The top-level windows the compositor shows now.
    QList<Toplevel> toplevels() const;
    // Polls until a top-level window with this title shows.
    std::optional<Toplevel> wait_for_toplevel(const QString& title, int timeout_ms) const;
    QRect screen() const;

    bool screenshot(const QString& path) const;

private:
    QByteArray scene_graph() const;

    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> compositor_;
    QString error_;
};

}  // namespace corvantis::test
