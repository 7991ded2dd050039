#pragma once

#include <QObject>

namespace corvantis {

// The login manager's word that the computer has just woken (systemd-logind's PrepareForSleep
// signal on the system bus, sent with false after a sleep). It only makes the news come sooner:
// a wake is also found from the clocks (core/wakedetector.h), which is all Windows and macOS use
// here. Without a system bus or a login manager it simply never fires. GUI thread.
class SleepSignal : public QObject {
    Q_OBJECT
public:
    explicit SleepSignal(QObject* parent = nullptr);

signals:
    void woke();

private slots:
    void prepare_for_sleep(bool starting);
};

}  // namespace corvantis
