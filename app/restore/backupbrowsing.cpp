#include "restore/backupbrowsing.h"

#include "restore/backupmount.h"

#include <QFileInfo>

#include <utility>

namespace corvantis {

BackupBrowsing::BackupBrowsing(QString mount_point, QObject* parent)
    : QObject(parent)
    , mount_point_(std::move(mount_point))
{
}

BackupBrowsing::~BackupBrowsing()
{
    let_go_of(worker_, this);
}

QString BackupBrowsing::shown_time() const
{
    return state_ == State::Closed ? QString() : current_.shown_time;
}

void BackupBrowsing::show(qint64 computer_id, const QString& snapshot_id, const QString& shown_time,
                          const QString& path)
{
    const Request request{computer_id, snapshot_id, shown_time, path};
    const bool same_computer = computer_id == current_.computer_id;
    const bool same_backup = same_computer && snapshot_id == current_.snapshot_id;
    switch (state_) {
    case State::Closed:
        start(request);
        return;
    case State::Mounting:
        if (same_backup) {
            current_.path = path;
            return;
        }
        next_ = request;
        if (worker_)
            worker_->request_stop();
        return;
    case State::Mounted:
        // The mount serves every backup of the computer that it found, which is every one but a
        // backup made since.
        if (same_computer && (same_backup || QFileInfo(mounted_path(mount_point_, snapshot_id, {})).isDir())) {
            current_ = request;
            emit changed();
            emit folder_ready(mounted_path(mount_point_, snapshot_id, path));
            return;
        }
        next_ = request;
        close();
        return;
    case State::Closing:
        next_ = request;
        return;
    }
}

void BackupBrowsing::close(bool even_in_use)
{
    if (state_ == State::Mounting) {
        next_.reset();
        if (worker_)
            worker_->request_stop();
        return;
    }
    if ((state_ != State::Mounted && state_ != State::Closing) || !worker_)
        return;
    worker_->release(even_in_use);
    set_state(State::Closing);
}

void BackupBrowsing::start(const Request& request)
{
    current_ = request;
    auto* worker = new MountBackupThread(request.computer_id, request.snapshot_id, mount_point_);
    connect(worker, &MountBackupThread::mounted, this, &BackupBrowsing::mounted);
    connect(worker, &MountBackupThread::failed, this, [this](MountFailure failure, FuseAbsence absence) {
        next_.reset();
        emit failed(failure, absence);
    });
    connect(worker, &MountBackupThread::in_use, this, [this] {
        next_.reset();
        set_state(State::Mounted);
        emit in_use();
    });
    connect(worker, &QThread::finished, this, &BackupBrowsing::worker_finished);
    worker_ = worker;
    set_state(State::Mounting);
    start_worker(worker);
}

void BackupBrowsing::mounted()
{
    set_state(State::Mounted);
    emit folder_ready(mounted_path(mount_point_, current_.snapshot_id, current_.path));
}

void BackupBrowsing::worker_finished()
{
    set_state(State::Closed);
    if (next_) {
        const Request request = *std::exchange(next_, std::nullopt);
        start(request);
    }
}

void BackupBrowsing::set_state(State state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit changed();
}

}  // namespace corvantis
