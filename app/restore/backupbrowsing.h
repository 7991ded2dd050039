#pragma once

#include "restore/mountbackupthread.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace corvantis {

// The one backup mounted to be browsed in the file manager, for the whole program: a backup's
// folder is asked for from the restore window, the control panel shows what is mounted and closes
// it. It runs the mount (restore/mountbackupthread.h) and tells:
// - folder_ready with the folder to open, once the backup is mounted (at once when it is already);
// - failed, when the backup could not be mounted;
// - in_use, when closing was refused because something is still inside the mounted folder;
// - changed, whenever what state() or shown_time() answer changes.
// The mount serves every backup of one computer; asking for a folder of another computer's backup
// (or of a backup made since the mount) first releases the one mounted (one mount at a time), and
// is given up when that one is in use. Destroying the service asks the mount to stop; the
// program's end waits for it to release the mount. GUI thread only.
class BackupBrowsing : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Mounting, Mounted, Closing };

    explicit BackupBrowsing(QString mount_point, QObject* parent = nullptr);
    ~BackupBrowsing() override;

    // `path` is a folder of the backup `snapshot_id`, its top when empty; `shown_time` names the
    // backup as the person sees it.
    void show(qint64 computer_id, const QString& snapshot_id, const QString& shown_time, const QString& path);
    // Releases the mount, or gives up mounting. Something still inside keeps the mount (in_use)
    // unless `even_in_use`, which lets it go once nobody uses it.
    void close(bool even_in_use = false);

    State state() const { return state_; }
    QString shown_time() const;

signals:
    void changed();
    void folder_ready(const QString& folder);
    void failed(corvantis::MountFailure failure, corvantis::FuseAbsence absence);
    void in_use();

private:
    struct Request {
        qint64 computer_id = 0;
        QString snapshot_id;
        QString shown_time;
        QString path;
    };

    void start(const Request& request);
    void set_state(State state);
    void mounted();
    void worker_finished();

    const QString mount_point_;
    State state_ = State::Closed;
    QPointer<MountBackupThread> worker_;
    // The backup of the worker, and the folder it is to show once mounted.
    Request current_;
    // A backup asked for while another one goes.
    std::optional<Request> next_;
};

}  // namespace corvantis
