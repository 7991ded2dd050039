#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>

namespace corvantis {

// A single-shot timer for a moment of the wall clock (core/clock.h's current_time()): due() comes
// once, when that moment has passed. Qt's timers count time awake, while the wall clock may be set
// or run on through a sleep, so until then it looks at the wall clock at least once an hour; a
// moment days away costs a wake-up an hour, none in between. The thread it lives on (the GUI
// thread here) needs an event loop. Nothing here fails.
class DueTimer final : public QObject {
    Q_OBJECT
public:
    explicit DueTimer(QObject* parent = nullptr);

    // Replaces the moment; nothing disarms it. A moment already past is due at the next turn of the
    // event loop.
    void arm(const std::optional<QDateTime>& moment);

signals:
    void due();

private:
    void look();

    QTimer timer_;
    std::optional<QDateTime> moment_;
};

}  // namespace corvantis
