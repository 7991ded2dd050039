/*
 * Drives a comparison through slots for its two sides. Each fetched version fills its slot, and
 * the one that completes the pair starts the comparing worker. Everything passes through stop(),
 * which clears the state before a new comparison and before a worker's outcome is announced.
 */
#include "restore/versioncomparison.h"

#include "restore/comparefilesthread.h"
#include "restore/openversionthread.h"

#include <QFileInfo>

#include <utility>

namespace corvantis {

VersionComparison::VersionComparison(qint64 computer_id, QString path, QObject* parent)
    : QObject(parent)
    , computer_id_(computer_id)
    , path_(std::move(path))
{
}

VersionComparison::~VersionComparison()
{
    stop();
}

void VersionComparison::stop()
{
    for (QPointer<OpenVersionThread>& fetching : fetching_)
        let_go_of(fetching, this);
    let_go_of(comparing_, this);
    // Emptied so that a side left from this comparison cannot pair up with one of the next.
    sides_ = {};
    running_ = false;
}

void VersionComparison::compare(const FileVersion& from, const std::optional<FileVersion>& to)
{
    stop();
    if (!to) {
        // Fetching a version from the backup takes a while; there is no point when the file it
        // would be compared with has gone.
        if (!QFileInfo(path_).isFile()) {
            emit failed(ComparisonFailure::file_gone);
            return;
        }
        // Filled before the fetch starts, so the arrival of side 0 alone completes the pair.
        sides_[1] = compared_file_on_disk(path_);
    }
    running_ = true;
    fetch(0, from);
    if (to)
        fetch(1, *to);
}

void VersionComparison::fetch(int side, const FileVersion& version)
{
    auto* fetching = new OpenVersionThread(computer_id_, version.snapshot_id, path_);
    connect(fetching, &OpenVersionThread::opened, this, [this, side, version](const QString& file) {
        // The worker has delivered, so a later stop() has nothing to let go of here.
        fetching_[side] = nullptr;
        sides_[side] = compared_version(version, file);
        compare_when_fetched();
    });
    connect(fetching, &OpenVersionThread::failed, this, [this] { fail(ComparisonFailure::version_unavailable); });
    fetching_[side] = fetching;
    start_worker(fetching);
}

void VersionComparison::compare_when_fetched()
{
    // With two versions to fetch, the first to arrive returns here and the second goes on, in
    // whichever order they come.
    if (!sides_[0] || !sides_[1])
        return;
    auto* comparing = new CompareFilesThread(*sides_[0], *sides_[1]);
    connect(comparing, &CompareFilesThread::compared, this, [this](const FileComparison& comparison) {
        // Stops before emitting: a receiver may call compare() at once, and a stop() afterwards
        // would end that new comparison.
        stop();
        emit compared(comparison);
    });
    connect(comparing, &CompareFilesThread::failed, this, &VersionComparison::fail);
    comparing_ = comparing;
    start_worker(comparing);
}

void VersionComparison::fail(ComparisonFailure failure)
{
    // Also lets go of the other side's fetch, so two failing fetches give one signal.
    stop();
    emit failed(failure);
}

}  // namespace corvantis
