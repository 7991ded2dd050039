#pragma once

#include <QString>
#include <QThread>

namespace corvantis {

// Runs the client's first-time set-up off the GUI thread. error_signal carries the message for
// the user when it failed; initialized follows every run, also a failed one.
class InitializeThread : public QThread {
    Q_OBJECT
public:
    InitializeThread(const QString& username, const QString& password, QObject* parent = nullptr);

signals:
    void error_signal(const QString& message);
    void initialized();

protected:
    void run() override;

private:
    QString username_;
    QString password_;
};

}  // namespace corvantis
