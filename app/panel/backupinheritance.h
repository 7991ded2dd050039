#pragma once

#include "service/computerrecord.h"

#include <QObject>
#include <QString>

#include <optional>

namespace corvantis {

// Taking over the backup history of another computer of the account, in the two steps a window
// drives, each a background call (core/backgroundcall.h) whose answer arrives as a signal:
//
//   look_up(chosen)  -> found(name) once the chosen computer's record is had, or lookup_failed()
//   inherit()        -> backup_stop_needed() at once; then, when the service took it, the status
//                       files say so and inherited(name) and backup_start_needed() follow; when it
//                       refused or could not be reached, refused(name) and nothing is written
//
// Without this computer's id (nothing) the service is not asked and the inheritance is refused.
// busy(true) and busy(false) frame each call. Between the steps the window asks the person. The
// account password comes from the credential store, read on the worker. Answers that arrive after
// this object has gone are dropped. GUI thread only.
class BackupInheritance : public QObject {
    Q_OBJECT
public:
    BackupInheritance(QString username, std::optional<qint64> this_computer, QObject* parent = nullptr);

    void look_up(qint64 chosen);
    // After found(); does nothing before.
    void inherit();

signals:
    void busy(bool running);
    void found(const QString& name);
    void lookup_failed();
    void backup_stop_needed();
    void inherited(const QString& name);
    void backup_start_needed();
    void refused(const QString& name);

private:
    void take_history(bool taken);
    QString chosen_name() const;

    const QString username_;
    const std::optional<qint64> this_computer_;
    qint64 chosen_ = 0;
    std::optional<ComputerRecord> chosen_record_;
};

}  // namespace corvantis
